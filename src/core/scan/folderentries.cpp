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
    return WithTrailingSlash(QDir::cleanPath(info.absoluteFilePath()));
}

QStringList FolderArguments(const QStringList& arguments) {
    QStringList folders;
    for (const QString& argument : arguments)
        if (const auto folder = ExistingFolderEntry(argument))
            folders.append(*folder);
    return folders;
}

std::optional<QString> DroppedItemFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return ExistingFolderEntry(path);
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
