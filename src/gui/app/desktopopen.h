#pragma once

#include <QUrl>

class QWidget;

namespace kestrix::gui {

// Opens a URL the way the desktop does (a file with its program, a folder in the file manager, a
// web page in the browser). When the desktop cannot, a message box over `parent` names the
// target and gives the launcher's own words; nothing fails in silence.
void OpenUrlOrSay(const QUrl& url, QWidget* parent);

// The text of that message box.
QString CannotOpenText(const QUrl& url, const QString& launcherMessage);

} // namespace kestrix::gui
