/*
 * Drives one update round against the configured server. CheckUpdateInfo downloads and parses the
 * small information file, and CheckOfferedInstaller then decides whether the offered package may
 * be downloaded at all. After the download, FinishInstallerDownload closes the file and checks it
 * again before InstallerOpenCommand hands it on. The signature is verified both before and after
 * the download, each time against EffectiveUpdatePublicKey.
 */
#include "core/tools/updatecheck.h"

#include "core/tools/installersignature.h"

#include <algorithm>
#include <QByteArray>
#include <QUrl>

namespace kestrix {

using namespace Qt::StringLiterals;

QString NoUpdateServerText() {
    return u"No update server is configured (setting UpdateHost in the section AutoUpdate of the settings file)."_s;
}

TDownloadOptions UpdateDownloadOptions(const TToolSettings& settings, qint64 maxSize) {
    TDownloadOptions options;
    options.MaxSize = maxSize;
    options.ExtraCertificatesFile = settings.UpdateCertificates;
    // Converts the deadline to milliseconds: the default of 60 seconds gives 60000.
    options.DeadlineMs = settings.RequestDeadlineSeconds * 1000;
    return options;
}

TUpdateCheckResult CheckUpdateInfo(const TToolSettings& settings, const QString& ownVersion,
                                   const std::atomic<bool>* stop) {
    TUpdateCheckResult result;
    const QString url = UpdateInfoUrl(settings.UpdateHost);
    if (url.isEmpty()) {
        result.Error = NoUpdateServerText();
        return result;
    }
    QByteArray text;
    result.Error = RunDownload(
        url,
        [&text](const char* block, qint64 length, qint64) {
            text.append(block, length);
            return true;
        },
        UpdateDownloadOptions(settings, MaxUpdateInfoSize), stop);
    // On an error or a stop, the result keeps an empty Info and NewVersion stays false.
    if (!result.Error.isEmpty() || (stop && *stop))
        return result;
    result.Info = ParseUpdateInfo(text);
    result.NewVersion = result.Info.IsValid() && IsNewVersion(result.Info.Version, ownVersion);
    return result;
}

QString CheckOfferedInstaller(const TUpdateInfo& info, const TToolSettings& settings,
                              const QString& ownVersion) {
    const QUrl url(info.DownloadUrl, QUrl::StrictMode);
    // Cheap checks on the offer's own fields come first. The signature, which covers name,
    // version, size and SHA-256, is verified last.
    if (!url.isValid() || url.scheme() != u"https")
        return u"The installer's address %1 is not a secure (https) address."_s.arg(info.DownloadUrl);
    const QString name = InstallerFileName(url.path());
    if (!name.endsWith(u".deb"_s, Qt::CaseInsensitive))
        return u"The offered installer %1 is not a .deb package."_s.arg(info.DownloadUrl);
    if (!IsNewVersion(info.Version, ownVersion))
        return u"The offered version %1 is not newer than this program's %2."_s.arg(info.Version, ownVersion);
    if (info.Signature.isEmpty())
        return u"The offered installer has no valid signature; it is not downloaded."_s;
    if (info.Size <= 0 || info.Size > MaxInstallerSize)
        return u"The offered installer names no size up to %1 bytes; it is not downloaded."_s.arg(
            MaxInstallerSize);
    // Requires exactly 64 lowercase hex digits. ParseUpdateInfo has already lowercased the value,
    // so an uppercase digest from the server still passes.
    if (info.Sha256.size() != 64 || !std::all_of(info.Sha256.begin(), info.Sha256.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        }))
        return u"The offered installer names no SHA-256; it is not downloaded."_s;
    const QString invalid = VerifyOfferSignature(info, EffectiveUpdatePublicKey(settings));
    if (!invalid.isEmpty())
        return invalid + u" It is not downloaded."_s;
    return {};
}

QString FinishInstallerDownload(TInstallerFile& file, const TUpdateInfo& info,
                                const TToolSettings& settings) {
    if (!file.Close()) {
        // The error text is read before Remove is called.
        const QString error = file.ErrorMessage();
        file.Remove();
        return error;
    }
    // The signature is checked again here, with the same info, before the file's size and digest
    // are compared against it.
    QString invalid = VerifyOfferSignature(info, EffectiveUpdatePublicKey(settings));
    if (invalid.isEmpty())
        invalid = CheckInstallerAgainstOffer(file.Path(), info);
    if (!invalid.isEmpty()) {
        file.Remove();
        return invalid + u" The downloaded file was deleted and is not started."_s;
    }
    return {};
}

QStringList InstallerOpenCommand(const QString& path) {
    return {u"xdg-open"_s, path};
}

} // namespace kestrix
