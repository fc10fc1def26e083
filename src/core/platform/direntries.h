#pragma once

#include "core/platform/folderidentity.h"
#include "core/platform/uniquefd.h"

#include <cerrno>
#include <cstdint>
#include <QString>
#include <string>
#include <string_view>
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
    std::int64_t MTime = 0;   // seconds since the epoch
    std::int64_t MTimeNs = 0; // the same in nanoseconds
    std::int64_t CTimeNs = 0; // change time in nanoseconds
    std::uint64_t Ino = 0;
    std::uint64_t Dev = 0; // the device it is on (another than its folder's for a file mounted here)
    std::uint32_t Links = 0;

    bool IsDirectory() const;
    bool IsSymlink() const;
};

// Opens a folder without following a symbolic link in its last part.
TUniqueFd OpenFolder(int parentFd, const std::string& name);
TUniqueFd OpenFolder(const QString& path);

// The entries of an open folder in byte order of their names, "." and ".." left out, held
// compactly: all names in one block and a few bytes per entry, so that a folder of a million
// files costs little beside the records made from it.
class TFolderListing {
public:
    // Lists the folder; an unreadable folder yields no entries and the system error, else 0.
    int Read(int folderFd);
    std::size_t size() const { return FItems.size(); }
    std::string_view Name(std::size_t i) const {
        return {FNames.data() + FItems[i].Offset, FItems[i].Length};
    }
    // NUL-terminated, for the system calls.
    const char* CName(std::size_t i) const { return FNames.data() + FItems[i].Offset; }
    unsigned char Type(std::size_t i) const { return FItems[i].Type; }
    // A new entry for the i-th name, with the listing's type, not yet stated.
    TDirEntry Entry(std::size_t i) const;

private:
    struct TItem {
        std::uint32_t Offset = 0;
        std::uint8_t Length = 0; // a name has at most 255 bytes
        unsigned char Type = 0;
    };
    std::vector<char> FNames;
    std::vector<TItem> FItems;
};

// The identity of an open file or folder; nothing when fstat fails.
bool IdentityOf(int fd, TFileId& id);

// Opens the folder `name` one step below parentFd, never through a link. With pathOnly the
// descriptor can only anchor further opens (O_PATH). When expect is given the folder must still
// be that object. error gets 0, a system error, or ChangedError when the identity differs.
inline constexpr int ChangedError = -1;
TUniqueFd OpenFolderStep(int parentFd, const std::string& name, bool pathOnly, const TFileId* expect,
                         int& error);

// Whether an error of an open means that the object is no longer what the walk saw (gone,
// replaced by a link or by something of another type) rather than that it cannot be read.
bool MeansChanged(int error);
// Whether an error is a shortage of descriptors that closing some and trying again cures.
inline bool IsDescriptorShortage(int error) {
    return error == EMFILE || error == ENFILE;
}

// Fills size, time and attributes without opening the entry; never follows a link.
void StatEntry(int folderFd, TDirEntry& entry);

// The same facts for a path, for list files; false when the path does not exist.
bool StatPath(const QString& path, TDirEntry& entry);

} // namespace kestrix
