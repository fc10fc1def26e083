#include "tools/updatecheck.h"

#include "tools/installersignature.h"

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
    if (!result.Error.isEmpty() || (stop && *stop))
        return result;
    result.Info = ParseUpdateInfo(text);
    result.NewVersion = result.Info.IsValid() && IsNewVersion(result.Info.Version, ownVersion);
    return result;
}

QString CheckOfferedInstaller(const TUpdateInfo& info) {
    const QUrl url(info.DownloadUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https")
        return u"The installer's address %1 is not a secure (https) address."_s.arg(info.DownloadUrl);
    const QString name = InstallerFileName(url.path());
    if (!name.endsWith(u".deb"_s, Qt::CaseInsensitive))
        return u"The offered installer %1 is not a .deb package."_s.arg(info.DownloadUrl);
    // An Ed25519 signature is 64 bytes; anything else cannot verify, so nothing is downloaded for it.
    const auto signature =
        QByteArray::fromBase64Encoding(info.Signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (info.Signature.isEmpty() || !signature || signature.decoded.size() != 64)
        return u"The offered installer has no valid signature; it is not downloaded."_s;
    return {};
}

QString FinishInstallerDownload(TInstallerFile& file, const TUpdateInfo& info,
                                const TToolSettings& settings) {
    if (!file.Close()) {
        const QString error = file.ErrorMessage();
        file.Remove();
        return error;
    }
    const QString invalid =
        VerifyInstallerSignature(file.Path(), info.Signature, EffectiveUpdatePublicKey(settings));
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
