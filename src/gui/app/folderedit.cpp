#include "gui/app/folderedit.h"

#include "core/scan/folderentries.h"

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
}

} // namespace kestrix::gui
