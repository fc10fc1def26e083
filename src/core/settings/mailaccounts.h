#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

class TIniFile;

// An IMAP account as the settings file keeps it. The password is never part of it: it lives in the
// desktop keyring under KeyringKey().
struct TImapAccountSetting {
    QString Host;
    int Port = 993;
    bool StartTls = false; // else TLS from the first byte
    QString User;
    // SHA-256 fingerprint of a certificate the user accepted after seeing it; empty: only
    // certificates the system trusts.
    QString AcceptedFingerprint;

    // The account's top folder in folder paths and its key in the keyring.
    QString Name() const { return User + u'@' + Host; }
    QString KeyringKey() const {
        return QStringLiteral("imap:") + User + u'@' + Host + u':' + QString::number(Port);
    }
    bool operator==(const TImapAccountSetting&) const = default;
};

// The mail stores the e-mail mode opens: Maildir roots (besides ~/Maildir) and IMAP accounts.
struct TMailAccountSettings {
    QStringList MaildirRoots;
    std::vector<TImapAccountSetting> ImapAccounts;
    // How long any one wait for an IMAP server may last, LOGOUT included, before it is given up.
    int ImapTimeoutSeconds = DefaultImapTimeoutSeconds;
    static constexpr int DefaultImapTimeoutSeconds = 30;
    static constexpr int MaxImapTimeoutSeconds = 3600;
    bool operator==(const TMailAccountSettings&) const = default;
};

// Section "EmailAccounts": MaildirRoots (a folder list value), ImapTimeout (seconds, 1..3600),
// ImapCount, and per account n (1-based) ImapnHost, ImapnPort, ImapnSecurity ("tls" or "starttls"),
// ImapnUser, ImapnFingerprint. Accounts without host or user, or with a port outside 1..65535, are
// left out; a timeout outside its range keeps the default, with a sentence in notes.
TMailAccountSettings ReadMailAccounts(const TIniFile& ini, QStringList* notes = nullptr);
void WriteMailAccounts(TIniFile& ini, const TMailAccountSettings& accounts);

} // namespace kestrix
