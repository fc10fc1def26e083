#pragma once

#include <QString>
#include <QUrl>

namespace kestrix {

// The product's web site as built in; empty when the build names none.
QString ProductWebSite();

// The help page: "<site>/help.html" when there is a web site, else the user manual rendered to
// HTML that is installed beside the program (../share/doc/kestrix/manual.html) or lies in the
// program folder of a build tree. The manual of the interface language (manual.de.html for
// German) when it is there, else the English one. Empty when there is none.
QUrl HelpPageUrl(const QString& webSite, const QString& programFolder, int langID = 0);

} // namespace kestrix
