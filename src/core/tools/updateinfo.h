#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix {

// The path of the update information file on the update server.
inline constexpr char16_t UpdateInfoPath[] = u"/files/autoupdate.txt";
// Larger information files are refused unread: the real one holds three short lines.
inline constexpr qint64 MaxUpdateInfoSize = 64 * 1024;

// What the update information file offers. Signature is the base64 Ed25519 signature of the
// offer's manifest (UpdateManifest): the package's name, version, size and SHA-256, so that a
// signed old package cannot be offered as a new version.
struct TUpdateInfo {
    QString Version;
    QString DownloadUrl;
    QString Signature;
    qint64 Size = -1; // bytes; -1 when the file names none (or no number)
    QString Sha256;   // lowercase hex of the package's SHA-256

    // Both the version and the address are set.
    bool IsValid() const { return !Version.isEmpty() && !DownloadUrl.isEmpty(); }
};

// Reads "name:value" lines (names without regard to case, values trimmed, other lines ignored).
// Text that is not a readable information file gives empty values.
TUpdateInfo ParseUpdateInfo(const QByteArray& text);

// The text the release key signs for an offer:
//   "Kestrix update\nName: <file name>\nVersion: <version>\nSize: <bytes>\nSHA256: <hex>\n"
// where the file name is InstallerFileName of the address's path.
QByteArray UpdateManifest(const TUpdateInfo& info);

// Cuts the first "."-separated part off `text` and returns it.
QString GetVersionToken(QString& text);

// True only when `offered` is a higher version than `own`, compared part by part as integers;
// any part that is not an integer (also a missing one) makes the answer false.
bool IsNewVersion(const QString& offered, const QString& own);
// The same against the running program's file version.
bool IsNewVersion(const QString& offered);

// "https://<host>/files/autoupdate.txt"; empty when no host is set.
QString UpdateInfoUrl(const QString& host);

// The file name of the downloaded copy: the part of the address after the last "/"; empty when
// that is no plain file name.
QString InstallerFileName(const QString& downloadUrl);

} // namespace kestrix
