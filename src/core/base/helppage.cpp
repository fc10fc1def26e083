#include "core/base/helppage.h"

#include "core/base/buildversion.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix {

using namespace Qt::StringLiterals;

QString ProductWebSite() {
    return QStringLiteral(KESTRIX_HOMEPAGE_URL);
}

QUrl HelpPageUrl(const QString& webSite, const QString& programFolder) {
    if (!webSite.isEmpty()) {
        QString site = webSite;
        while (site.endsWith(u'/'))
            site.chop(1);
        return QUrl(site + u"/help.html"_s);
    }
    const QStringList candidates{programFolder + u"../share/doc/kestrix/README.html"_s,
                                 programFolder + u"README.html"_s};
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile())
            return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    }
    return {};
}

} // namespace kestrix
