#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace kestrix {

// A folder as the folder lists hold it: absolute, cleaned, with one trailing "/". Nothing when no
// folder exists at that path.
std::optional<QString> ExistingFolderEntry(const QString& path);

// A folder path as a user types it, made absolute: blanks around it go, "~" and "~/..." stand for
// the home folder and a relative path is taken from there, as a shell started at home would.
QString ExpandTypedFolder(const QString& typed, const QString& home);

struct TFolderArguments {
    QStringList Folders; // as folder entries, in their order
    QStringList Missing; // arguments that name no folder, made absolute
};

// The arguments that are not options ("-...") nor blank, split into the folders that exist and the rest.
TFolderArguments FolderArguments(const QStringList& arguments);

// The folder a dropped item stands for: the item when it is a folder, else the folder holding it;
// nothing when that folder does not exist.
std::optional<QString> DroppedItemFolder(const QString& path);

// Each entry with one trailing "/", as a search expects.
QStringList WithTrailingSlashes(const QStringList& entries);

} // namespace kestrix
