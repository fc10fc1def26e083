/*
 * Picks the help page: a page on the product web site when one is given, otherwise the first local
 * manual found beside the program.
 */
#include "core/base/helppage.h"

#include "core/base/buildversion.h"
#include "core/base/languages.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix {

using namespace Qt::StringLiterals;

QString ProductWebSite() {
    return QStringLiteral(KESTRIX_HOMEPAGE_URL);
}

QUrl HelpPageUrl(const QString& webSite, const QString& programFolder, int langID) {
    if (!webSite.isEmpty()) {
        QString site = webSite;
        // Trailing slashes are stripped so that exactly one separates the site from help.html.
        while (site.endsWith(u'/'))
            site.chop(1);
        return QUrl(site + u"/help.html"_s);
    }
    QStringList names{u"manual.html"_s};
    // A manual of the interface's language comes first where there is one (manual.de.html).
    names.prepend(u"manual."_s + LocaleNameOfLangID(langID).section(u'_', 0, 0) + u".html"_s);
    for (const QString& name : names) {
        // For each name, the installed doc folder is tried before the program folder.
        for (const QString& folder : QStringList{programFolder + u"../share/doc/kestrix/"_s, programFolder}) {
            const QFileInfo file(folder + name);
            if (file.isFile())
                return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
        }
    }
    return {};
}

} // namespace kestrix
