/*
 * Opens files, folders and the trash, and shows a file in its folder or its properties. These
 * calls prefer the desktop file manager over D-Bus and fall back to Qt's desktop services or the
 * program's own properties window. CallFileManager sends its call asynchronously and runs the
 * fallback only when the session bus is not connected or the reply is an error, so no caller waits
 * for the file manager.
 */
#include "gui/results/filecommands.h"

#include "core/platform/filenames.h"
#include "core/platform/fileproperties.h"
#include "core/platform/specialfolders.h"
#include "gui/results/filepropertiesform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <sys/stat.h>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// Calls a method of the file manager that takes a list of URIs and a startup id; `fallback`
// runs when no file manager takes the call.
void CallFileManager(const QString& method, const QStringList& uris, std::function<void()> fallback) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, method);
    // The arguments are the URI list and an empty startup id.
    call << uris << QString();
    // The call has a five-second timeout. The watcher has no parent and deletes itself once
    // finished, whatever the result.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             fallback();
                     });
}

bool Exists(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing and is
    // shown itself.
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

void OpenFolder(const QString& folder) {
    QDesktopServices::openUrl(LocalFileUrl(folder));
}

} // namespace

void OpenWithDefaultProgram(const QString& path) {
    QDesktopServices::openUrl(LocalFileUrl(path));
}

void ShowInFolder(const QString& folder, const QString& path) {
    // A file that is already gone cannot be selected, so its folder is opened instead.
    if (!Exists(path)) {
        OpenFolder(folder);
        return;
    }
    CallFileManager(u"ShowItems"_s, {QString::fromLatin1(LocalFileUrl(path).toEncoded())},
                    [folder] { OpenFolder(folder); });
}

void ShowFileProperties(const QString& path, QWidget* parent) {
    // QPointer becomes null if the parent is destroyed before the asynchronous fallback runs, so
    // the form never gets a dead parent.
    QPointer<QWidget> owner(parent);
    const auto ownWindow = [path, owner] {
        TFilePropertiesForm::ShowFor(path, owner);
    };
    if (!Exists(path)) {
        ownWindow(); // says what the system says about the missing file
        return;
    }
    CallFileManager(u"ShowItemProperties"_s, {QString::fromLatin1(LocalFileUrl(path).toEncoded())},
                    ownWindow);
}

QString TrashFolderToOpen() {
    const QString trash = TSpecialFolders::Detect().TrashFolders.value(0);
    // The files/ subfolder is tried first, then the trash folder itself; when neither is a
    // directory, the path minus its trailing Trash/ is used. Example: for
    // /home/u/.local/share/Trash/ the candidates are /home/u/.local/share/Trash/files/, then
    // /home/u/.local/share/Trash/, and last /home/u/.local/share/.
    for (const QString& folder : QStringList{trash + u"files/"_s, trash})
        if (QFileInfo(folder).isDir())
            return folder;
    return trash.chopped(QStringView(u"Trash/").size()); // the data folder
}

void OpenTrash() {
    // The file manager is given the trash: URI; without one, the folder that TrashFolderToOpen
    // finds is opened instead.
    CallFileManager(u"ShowFolders"_s, {u"trash:///"_s}, [] { OpenFolder(TrashFolderToOpen()); });
}

} // namespace kestrix::gui
