/*
 * Parses the update information file, builds the manifest text its signature covers, compares
 * dotted versions and derives the installer's file name. ParseUpdateInfo fills a TUpdateInfo.
 * UpdateManifest rebuilds from it the exact bytes that must have been signed, using
 * InstallerFileName on the address's path. IsNewVersion splits both versions with GetVersionToken
 * and compares the parts as integers.
 */
#include "core/tools/updateinfo.h"

#include "core/base/verinfo.h"

#include <QStringList>
#include <QUrl>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

qint64 ParseSize(const QString& text) {
    // Allows at most 18 digits, so the value always fits in a qint64; a sign, a space or an
    // exponent gives -1.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return -1;
    return text.toLongLong();
}

} // namespace

TUpdateInfo ParseUpdateInfo(const QByteArray& text) {
    TUpdateInfo info;
    if (text.size() > MaxUpdateInfoSize)
        return info;
    const QString decoded = QString::fromUtf8(text);
    for (QStringView line : QStringView(decoded).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed().toString();
        if (name.compare(u"Version", Qt::CaseInsensitive) == 0)
            info.Version = value;
        else if (name.compare(u"DownloadUrl", Qt::CaseInsensitive) == 0)
            info.DownloadUrl = value;
        else if (name.compare(u"Signature", Qt::CaseInsensitive) == 0)
            info.Signature = value;
        else if (name.compare(u"Size", Qt::CaseInsensitive) == 0)
            info.Size = ParseSize(value);
        else if (name.compare(u"SHA256", Qt::CaseInsensitive) == 0)
            info.Sha256 = value.toLower();
    }
    return info;
}

QByteArray UpdateManifest(const TUpdateInfo& info) {
    const QString name = InstallerFileName(QUrl(info.DownloadUrl).path());
    // Must match the signed text byte for byte. Size is written in decimal, so an offer without a
    // size gives "Size: -1".
    return (u"Kestrix update\nName: "_s + name + u"\nVersion: "_s + info.Version + u"\nSize: "_s +
            QString::number(info.Size) + u"\nSHA256: "_s + info.Sha256 + u"\n"_s)
        .toUtf8();
}

QString GetVersionToken(QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    QString token;
    // For "1.2.3" the token is "1" and text becomes "2.3"; without a dot, the whole text is the
    // token and text is left empty.
    if (dot < 0) {
        token = text;
        text.clear();
    } else {
        token = text.left(dot);
        text.remove(0, dot + 1);
    }
    return token;
}

namespace {

bool ReadPart(const QString& part, qlonglong& value) {
    if (part.isEmpty() || part.size() > 18)
        return false;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return false;
    value = part.toLongLong();
    return true;
}

} // namespace

bool IsNewVersion(const QString& offered, const QString& own) {
    QString restOffered = offered.trimmed();
    QString restOwn = own.trimmed();
    // Every round consumes a part of both texts, so the loop ends; a missing part is invalid.
    for (;;) {
        qlonglong offeredPart = 0;
        qlonglong ownPart = 0;
        // Example: offered "1.10" against own "1.9" compares 1 with 1, then 9 with 10, and returns
        // true. Equal versions run out together, their next parts are empty, and the answer is
        // false. So is "1.2.1" against "1.2", where own's third part is missing.
        const bool offeredValid = ReadPart(GetVersionToken(restOffered), offeredPart);
        const bool ownValid = ReadPart(GetVersionToken(restOwn), ownPart);
        if (!offeredValid || !ownValid)
            return false;
        if (ownPart > offeredPart)
            return false;
        if (ownPart < offeredPart)
            return true;
    }
}

bool IsNewVersion(const QString& offered) {
    return IsNewVersion(offered, AppVerInfo().FileVersion());
}

QString UpdateInfoUrl(const QString& host) {
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty())
        return {};
    return u"https://"_s + trimmed + QString::fromUtf16(UpdateInfoPath);
}

QString InstallerFileName(const QString& downloadUrl) {
    // Without a "/", lastIndexOf gives -1, so the whole text is taken.
    const QString name = downloadUrl.mid(downloadUrl.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'\\') || name.contains(QChar(0)) ||
        name.size() > 200)
        return {};
    return name;
}

} // namespace kestrix
