#include "gui/results/filecommands.h"

#include "core/actions/trash.h"
#include "core/platform/filenames.h"
#include "core/platform/fileproperties.h"
#include "gui/app/desktopopen.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/results/filepropertiesform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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
    call << uris << QString();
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
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

void OpenFolder(const QString& folder, QWidget* parent) {
    OpenUrlOrSay(LocalFileUrl(folder), parent);
}

} // namespace

void OpenWithDefaultProgram(const QString& path, QWidget* parent) {
    OpenUrlOrSay(LocalFileUrl(path), parent);
}

void ShowInFolder(const QString& folder, const QString& path, QWidget* parent) {
    if (!Exists(path)) {
        OpenFolder(folder, parent);
        return;
    }
    QPointer<QWidget> owner(parent);
    CallFileManager(u"ShowItems"_s, {QString::fromLatin1(LocalFileUrl(path).toEncoded())},
                    [folder, owner] { OpenFolder(folder, owner); });
}

void ShowFileProperties(const QString& path, QWidget* parent) {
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

void OpenTrash(const actions::TTrashEnv& trash, QWidget* parent) {
    QPointer<QWidget> owner(parent);
    CallFileManager(u"ShowFolders"_s, {u"trash:///"_s}, [trash, owner] {
        QString error;
        const QString files = actions::MakeHomeTrashFiles(trash, error);
        if (files.isEmpty())
            ShowMessage(owner, QMessageBox::Warning, CannotOpenText(QUrl(u"trash:///"_s), error));
        else
            OpenFolder(files, owner);
    });
}

} // namespace kestrix::gui
