#pragma once

#include "platform/uniquefd.h"

#include <cstdint>
#include <QString>
#include <string>
#include <vector>

namespace kestrix {

// One entry of a folder as the walk sees it: the Linux facts mapped onto Windows attributes.
struct TDirEntry {
    std::string RawName;
    unsigned char Type = 0; // DT_* from the listing; DT_UNKNOWN until stated
    bool Stated = false;
    bool StatFailed = false;
    std::uint32_t Attr = 0;
    std::int64_t Size = 0;
    std::int64_t MTime = 0; // seconds since the epoch

    bool IsDirectory() const;
    bool IsSymlink() const;
};

// Opens a folder without following a symbolic link in its last part.
TUniqueFd OpenFolder(int parentFd, const std::string& name);
TUniqueFd OpenFolder(const QString& path);

// The entries of an open folder in byte order of their names, "." and ".." left out.
// An unreadable folder yields no entries.
std::vector<TDirEntry> ListFolder(int folderFd);

// Fills size, time and attributes without opening the entry; never follows a link.
void StatEntry(int folderFd, TDirEntry& entry);

// The same facts for a path, for list files; false when the path does not exist.
bool StatPath(const QString& path, TDirEntry& entry);

} // namespace kestrix
