#pragma once

#include "core/tools/downloadthread.h"
#include "core/tools/installerfile.h"
#include "core/tools/toolsettings.h"
#include "core/tools/updateinfo.h"

#include <atomic>
#include <QStringList>

namespace kestrix {

// Larger installers are refused.
inline constexpr qint64 MaxInstallerSize = qint64{512} * 1024 * 1024;

// Shown instead of a check when the settings name no update server.
QString NoUpdateServerText();

TDownloadOptions UpdateDownloadOptions(const TToolSettings& settings, qint64 maxSize);

struct TUpdateCheckResult {
    QString Error;    // the check failed (or no server is configured)
    TUpdateInfo Info; // what the server offers (empty values when its file is unreadable)
    bool NewVersion = false;
};

// Fetches the information file and compares its version with `ownVersion`; blocks until done.
TUpdateCheckResult CheckUpdateInfo(const TToolSettings& settings, const QString& ownVersion,
                                   const std::atomic<bool>* stop = nullptr);

// Why an offered installer is not even downloaded (empty when it may be): only a .deb package
// from an https address, of a version newer than `ownVersion`, whose manifest (name, version,
// size, SHA-256) is signed by the effective public key, is ever taken.
QString CheckOfferedInstaller(const TUpdateInfo& info, const TToolSettings& settings,
                              const QString& ownVersion);

// After the download into `file` has ended well: closes it and checks it against the signed offer
// (size and SHA-256). On any failure the file is deleted and the text says why.
QString FinishInstallerDownload(TInstallerFile& file, const TUpdateInfo& info, const TToolSettings& settings);

// The command that hands a checked installer to the desktop's package installer.
QStringList InstallerOpenCommand(const QString& path);

} // namespace kestrix
