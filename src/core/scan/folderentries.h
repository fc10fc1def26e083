#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace kestrix {

// A folder as the folder lists hold it: absolute, cleaned, with one trailing "/". Nothing when no
// folder exists at that path.
std::optional<QString> ExistingFolderEntry(const QString& path);

// The arguments that name existing folders, as folder entries, in their order.
QStringList FolderArguments(const QStringList& arguments);

// The folder a dropped item stands for: the item when it is a folder, else the folder holding it;
// nothing when that folder does not exist.
std::optional<QString> DroppedItemFolder(const QString& path);

// Each entry with one trailing "/", as a search expects.
QStringList WithTrailingSlashes(const QStringList& entries);

} // namespace kestrix
