#pragma once

#include <QString>
#include <QUrl>

namespace kestrix {

// The product's web site as built in; empty when the build names none.
QString ProductWebSite();

// The help page: "<site>/help.html" when there is a web site, else the README rendered to HTML
// that is installed beside the program (../share/doc/kestrix/README.html) or lies in the program
// folder of a build tree. Empty when there is neither.
QUrl HelpPageUrl(const QString& webSite, const QString& programFolder);

} // namespace kestrix
