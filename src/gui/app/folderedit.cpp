#include "gui/app/folderedit.h"

#include "core/platform/folderpaths.h"
#include "core/scan/folderentries.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TFolderCompleter::TFolderCompleter(QObject* parent) : QCompleter(parent) {
    auto* folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString()); // the model reads the folders the completer asks for, in the background
    setModel(folders);
    setCompletionMode(QCompleter::PopupCompletion);
    setCaseSensitivity(Qt::CaseSensitive); // as the file system compares names
    // The first try finds nothing while the model has not read the folder; the model reads only
    // folders asked for by path. Qt tries again when a folder is loaded, but only for a typed text
    // that begins with the folder's own path: not for one that begins with "~" or is relative.
    connect(folders, &QFileSystemModel::directoryLoaded, this, &TFolderCompleter::CompleteAfterLoad);
}

void TFolderCompleter::ReadTypedFolder(const QString& typed) {
    const QString expanded = ExpandTypedFolder(typed, QDir::homePath());
    const qsizetype slash = expanded.lastIndexOf(u'/');
    if (slash < 0)
        return;
    auto* folders = static_cast<QFileSystemModel*>(model());
    const QModelIndex folder = folders->index(slash == 0 ? u"/"_s : expanded.left(slash));
    if (folder.isValid() && folders->canFetchMore(folder))
        folders->fetchMore(folder);
}

void TFolderCompleter::CompleteAfterLoad(const QString& folder) {
    const QString typed = completionPrefix().trimmed();
    if (typed.isEmpty() || typed.startsWith(u'/') || widget() == nullptr || !widget()->hasFocus())
        return;
    const QString expanded = ExpandTypedFolder(typed, QDir::homePath());
    if (expanded.startsWith(WithTrailingSlash(folder)) && !popup()->isVisible())
        complete();
}

QStringList TFolderCompleter::splitPath(const QString& path) const {
    const QString text = path.trimmed();
    if (text.isEmpty())
        return QCompleter::splitPath(text);
    return QCompleter::splitPath(ExpandTypedFolder(text, QDir::homePath()));
}

// A completed folder ends with "/", so that typing on lists what lies in it.
QString TFolderCompleter::pathFromIndex(const QModelIndex& index) const {
    QString path = QCompleter::pathFromIndex(index);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

void AddFolderCompletion(QLineEdit* edit) {
    auto* completer = new TFolderCompleter(edit);
    completer->setObjectName(edit->objectName() + u"Completer"_s);
    edit->setCompleter(completer);
    QObject::connect(edit, &QLineEdit::textEdited, completer, &TFolderCompleter::ReadTypedFolder);
}

} // namespace kestrix::gui
