#pragma once

#include "core/platform/folderpaths.h"
// The file steps of undo: places opened through their folder without following links, files told
// apart by their inode only, and removal of what the action made that checks the inode again under
// a private name.

#include "core/actions/undostate.h"
#include "core/platform/uniquefd.h"

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <sys/stat.h>
#include <vector>

namespace kestrix::actions::undo {

struct TPlace {
    TUniqueFd Dir;
    QByteArray Name;
};

TPlace Open(const QByteArray& path, bool create = false);
bool StatAt(const TPlace& place, struct stat& st);
bool IsInode(const struct stat& st, std::uint64_t dev, std::uint64_t ino);
// The regular file at `path` when it is the inode (dev, ino).
bool IsFileOf(const QByteArray& path, std::uint64_t dev, std::uint64_t ino);
bool Exists(const QByteArray& path);
// Where the file (dev, ino) is now: one of the names the journal gave it, or, when a crash kept
// its final name out of the journal, a collision name of the wanted one.
std::optional<QByteArray> FindByInode(const std::vector<QByteArray>& names, const QByteArray& wanted,
                                      std::uint64_t dev, std::uint64_t ino);
// Removes the file at `path` only while it is the inode (dev, ino): it first takes a private name,
// is checked there, and goes back when it is another file.
int RemoveOwn(const QByteArray& path, std::uint64_t dev, std::uint64_t ino);
// Whether the item's trash information file names its file (or nothing: emptied by a crash).
bool InfoIsOurs(const TItemState& s);
// A trash information file whose file never reached the trash.
bool RemoveOrphanInfo(const TItemState& s);

} // namespace kestrix::actions::undo
