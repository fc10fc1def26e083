/*
 * Opens a URL through the desktop launcher and, when the launcher reports an error, warns with the
 * target and the launcher's message.
 */
#include "gui/app/desktopopen.h"

#include "core/base/localtext.h"
#include "core/platform/desktoplauncher.h"
#include "gui/app/messagedlgcheck.h"

#include <QPointer>
#include <QWidget>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

QString CannotOpenText(const QUrl& url, const QString& launcherMessage) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    return FormatText(LocalText("CannotOpenWithDesktop"), {target}) + u"\r\n\r\n"_s + launcherMessage;
}

void OpenUrlOrSay(const QUrl& url, QWidget* parent) {
    // A guarded pointer: if the parent is destroyed before the launcher answers, the callback sees
    // null rather than a dangling widget.
    QPointer<QWidget> owner(parent);
    OpenWithDesktop(url, parent, [url, owner](const QString& error) {
        if (!error.isEmpty())
            ShowMessage(owner, QMessageBox::Warning, CannotOpenText(url, error));
    });
}

} // namespace kestrix::gui
