/*
 * Turns paths from arguments, typing, drops and lists into folder entries: absolute, cleaned by
 * QDir::cleanPath and ending in one "/".
 */
#include "core/scan/folderentries.h"

#include "core/platform/folderpaths.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix {

std::optional<QString> ExistingFolderEntry(const QString& path) {
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isDir())
        return std::nullopt;
    // A relative path is taken from the process's current folder; e.g. "a/../b" there gives
    // "<cwd>/b/".
    return WithTrailingSlash(QDir::cleanPath(info.absoluteFilePath()));
}

QString ExpandTypedFolder(const QString& typed, const QString& home) {
    const QString text = typed.trimmed();
    // An absolute path comes back trimmed but otherwise as typed; nothing is cleaned here.
    if (text.isEmpty() || text.startsWith(u'/'))
        return text;
    if (text == u"~")
        return home;
    // mid(1) keeps the slash: "~/Music" becomes home + "/Music".
    if (text.startsWith(u"~/"))
        return home + text.mid(1);
    return home + u'/' + text; // "~user" too: a folder of that name at home, if there is one
}

TFolderArguments FolderArguments(const QStringList& arguments) {
    TFolderArguments found;
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'-') || argument.trimmed().isEmpty())
            continue;
        if (const auto folder = ExistingFolderEntry(argument))
            found.Folders.append(*folder);
        else
            found.Missing.append(QFileInfo(argument).absoluteFilePath());
    }
    return found;
}

std::optional<QString> DroppedItemFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return ExistingFolderEntry(path);
    // For a file, absolutePath is the folder that holds it.
    return ExistingFolderEntry(info.absolutePath());
}

QStringList WithTrailingSlashes(const QStringList& entries) {
    QStringList result;
    result.reserve(entries.size());
    for (const QString& entry : entries)
        result.append(WithTrailingSlash(entry));
    return result;
}

} // namespace kestrix
