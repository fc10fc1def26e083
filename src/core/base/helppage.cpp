#include "core/base/helppage.h"

#include "core/base/buildversion.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// The manual's language code for a language identifier (its primary language, the low ten bits).
QString ManualLanguage(int langID) {
    switch (langID & 0x3FF) {
    case 0x07:
        return u"de"_s;
    case 0x0C:
        return u"fr"_s;
    case 0x0A:
        return u"es"_s;
    case 0x10:
        return u"it"_s;
    case 0x13:
        return u"nl"_s;
    default:
        return {};
    }
}

} // namespace

QString ProductWebSite() {
    return QStringLiteral(KESTRIX_HOMEPAGE_URL);
}

QUrl HelpPageUrl(const QString& webSite, const QString& programFolder, int langID) {
    if (!webSite.isEmpty()) {
        QString site = webSite;
        while (site.endsWith(u'/'))
            site.chop(1);
        return QUrl(site + u"/help.html"_s);
    }
    QStringList names{u"manual.html"_s};
    if (const QString language = ManualLanguage(langID); !language.isEmpty())
        names.prepend(u"manual."_s + language + u".html"_s);
    for (const QString& name : names) {
        for (const QString& folder : QStringList{programFolder + u"../share/doc/kestrix/"_s, programFolder}) {
            const QFileInfo file(folder + name);
            if (file.isFile())
                return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
        }
    }
    return {};
}

} // namespace kestrix
