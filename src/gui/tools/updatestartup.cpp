/*
 * Starts a background download of the update description and, once the thread finishes, decides
 * whether to open the update window. Settings come from the main window when the parent is one,
 * otherwise from the settings file. The received bytes collect in a shared buffer held by both the
 * download callback and the finish handler, so the buffer outlives this function. The finish
 * handler gives up on a download error, a destroyed window, an unreadable own version, an invalid
 * or uninstallable offer, or a running search.
 */
#include "gui/tools/updatestartup.h"

#include "core/base/verinfo.h"
#include "core/tools/updatecheck.h"
#include "gui/app/mainform.h"
#include "gui/tools/autoupdateform.h"

#include <QPointer>

namespace kestrix::gui {

void CheckForUpdateOnStartup(QWidget* parent) {
    auto* mainForm = qobject_cast<TMainForm*>(parent);
    const TToolSettings settings =
        mainForm ? mainForm->ToolSettings() : LoadToolSettings(DefaultSettingsFilePath());
    const QString url = UpdateInfoUrl(settings.UpdateHost);
    // Returns before any thread is created when there is no URL or no parent to own the thread and
    // receive the result.
    if (url.isEmpty() || !parent)
        return;
    auto received = std::make_shared<QByteArray>();
    // Owned by the window: it ends with the window at the latest.
    auto* thread = new TDownloadThread(
        url,
        [received](const char* block, qint64 length, qint64) {
            // Each block is appended as it arrives, and the callback returns true for every block.
            received->append(block, length);
            return true;
        },
        UpdateDownloadOptions(settings, MaxUpdateInfoSize), parent);
    QObject::connect(thread, &QThread::finished, parent,
                     [thread, received, settings, window = QPointer(parent)] {
                         // deleteLater rather than delete, since this runs while the thread's
                         // finished signal is being handled.
                         thread->deleteLater();
                         if (!thread->ErrorMessage().isEmpty() || !window)
                             return;
                         const TUpdateInfo info = ParseUpdateInfo(*received);
                         QString own;
                         try {
                             own = AppVerInfo().FileVersion();
                         } catch (const std::exception&) {
                             return; // without its own version the program cannot compare
                         }
                         // The quiet check at start offers only what could be installed.
                         if (!info.IsValid() || !CheckOfferedInstaller(info, settings, own).isEmpty())
                             return;
                         // A search in progress in the main window holds the offer back; a parent
                         // that is not the main window never does.
                         auto* form = qobject_cast<TMainForm*>(window.data());
                         if (form && form->SearchRunning())
                             return;
                         TfrmAutoUpdate::Execute(window, settings, info);
                     });
    thread->start();
}

} // namespace kestrix::gui
