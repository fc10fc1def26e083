#pragma once

#include "core/base/inifile.h"

#include <QString>

namespace kestrix {

inline constexpr int DefaultRequestDeadlineSeconds = 60;

// The settings of the update check and of the error-log server; all empty by default, so a
// program nobody configured neither checks for updates nor sends anything.
struct TToolSettings {
    // [AutoUpdate]
    QString UpdateHost;         // host (and ":port") of the update server; empty = no check
    QString UpdatePublicKey;    // base64 Ed25519 key replacing the built-in one (for tests)
    QString UpdateCertificates; // PEM file of extra trusted certificates (test or private servers)
    // [ErrorLog]
    QString ErrorLogHost; // host, ":port" optional (8080 otherwise)
    QString ErrorLogPath; // path on that host, such as /errors/post
    // [AutoUpdate] RequestDeadline: seconds for one whole request (update check, download, error
    // log), however the server paces its bytes.
    int RequestDeadlineSeconds = DefaultRequestDeadlineSeconds;

    bool SendsErrorLogs() const { return !ErrorLogHost.isEmpty() && !ErrorLogPath.isEmpty(); }
};

TToolSettings ReadToolSettings(const TIniFile& ini);
// A missing or unreadable file gives the defaults.
TToolSettings LoadToolSettings(const QString& settingsPath);

// The public key compiled into the program (base64; empty when the build set none).
QString BuiltInUpdatePublicKey();
// The key the installer's signature is checked against: the setting, else the built-in one.
QString EffectiveUpdatePublicKey(const TToolSettings& settings);

} // namespace kestrix
