#pragma once

#include <optional>
#include <QString>

namespace kestrix::email {

// Passwords of mail accounts in the desktop keyring (Secret Service or KWallet), service "Kestrix".
// Never written anywhere else: without a reachable keyring the calls fail and say so. Each call
// waits for the keyring's answer in a local event loop; a QCoreApplication must exist.
struct TKeyringAnswer {
    std::optional<QString> Password; // set when the keyring held one
    QString Error;                   // why the keyring could not be asked; empty when it answered
};

TKeyringAnswer ReadKeyringPassword(const QString& key);
// Empty on success, else why the password could not be stored.
QString WriteKeyringPassword(const QString& key, const QString& password);
QString DeleteKeyringPassword(const QString& key);

} // namespace kestrix::email
