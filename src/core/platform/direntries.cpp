/*
 * Lists a folder from an open descriptor into a compact table of names and listing types, sorted
 * by bytes. It turns any listed name into a TDirEntry and fills that entry lazily with one statx
 * that never follows a link or triggers an automount. Linux types, mode bits and flags are mapped
 * onto the Windows attribute bits of FileAttr. Folders are opened one step below a parent
 * descriptor with O_NOFOLLOW, and OpenFolderStep can compare the opened folder's device and inode
 * with an identity recorded earlier. MeansChanged then tells an object that changed apart from one
 * that is merely unreadable.
 */
#include "core/platform/direntries.h"

#include "core/platform/fileattr.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kestrix {

namespace {

// Maps the S_IF* type bits of a mode to the matching DT_* constant, so stated and listed entries
// share one type scale; a mode of no known type gives DT_UNKNOWN.
unsigned char TypeOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISLNK(mode))
        return DT_LNK;
    if (S_ISFIFO(mode))
        return DT_FIFO;
    if (S_ISSOCK(mode))
        return DT_SOCK;
    if (S_ISCHR(mode))
        return DT_CHR;
    if (S_ISBLK(mode))
        return DT_BLK;
    return DT_UNKNOWN;
}

// Exactly one of Directory, ReparsePoint, Archive or System is set, chosen by type; Hidden,
// ReadOnly and Compressed are added independently. Example: a regular file ".env" with mode 0444
// gets Archive | Hidden | ReadOnly.
std::uint32_t AttributesOf(const std::string& name, const struct statx& st) {
    std::uint32_t attr = 0;
    const unsigned char type = TypeOfMode(st.stx_mode);
    if (type == DT_DIR)
        attr |= FileAttr::Directory;
    else if (type == DT_LNK)
        attr |= FileAttr::ReparsePoint;
    else if (type == DT_REG)
        attr |= FileAttr::Archive;
    else
        attr |= FileAttr::System; // device, FIFO, socket: never opened
    if (!name.empty() && name[0] == '.')
        attr |= FileAttr::Hidden;
    // Only the owner's write bit is consulted, not whether the calling process could write.
    if ((st.stx_mode & S_IWUSR) == 0)
        attr |= FileAttr::ReadOnly;
    // Compressed is set only when the file system both reports that it supports the flag and sets
    // it.
    if ((st.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (st.stx_attributes & STATX_ATTR_COMPRESSED))
        attr |= FileAttr::Compressed;
    return attr;
}

void FillFromStatx(TDirEntry& entry, const struct statx& st) {
    entry.Stated = true;
    entry.Type = TypeOfMode(st.stx_mode);
    entry.Attr = AttributesOf(entry.RawName, st);
    // Everything but a regular file gets Size 0.
    entry.Size = entry.Type == DT_REG ? static_cast<std::int64_t>(st.stx_size) : 0;
    entry.MTime = st.stx_mtime.tv_sec;
    // Example: tv_sec 12 and tv_nsec 500 give 12000000500.
    entry.MTimeNs = static_cast<std::int64_t>(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
    entry.CTimeNs = static_cast<std::int64_t>(st.stx_ctime.tv_sec) * 1'000'000'000 + st.stx_ctime.tv_nsec;
    entry.Ino = st.stx_ino;
    // Rebuilt from the major/minor pair that statx reports, so it is on the same scale as the
    // st_dev that IdentityOf takes from fstat.
    entry.Dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    entry.Links = st.stx_nlink;
}

} // namespace

bool TDirEntry::IsDirectory() const {
    return Type == DT_DIR;
}

bool TDirEntry::IsSymlink() const {
    return Type == DT_LNK;
}

TUniqueFd OpenFolder(int parentFd, const std::string& name) {
    return TUniqueFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

TUniqueFd OpenFolder(const QString& path) {
    return OpenFolder(AT_FDCWD, EncodeFileName(path).toStdString());
}

int TFolderListing::Read(int folderFd) {
    FNames.clear();
    FItems.clear();
    // fdopendir takes over the descriptor it is given and closedir closes it, so a close-on-exec
    // duplicate is handed over and the caller's folderFd stays open.
    const int dupFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0)
        return errno;
    DIR* dir = ::fdopendir(dupFd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(dupFd);
        return error;
    }
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on error; clearing errno first is what tells
        // the two apart.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (d == nullptr) {
            error = errno; // 0 at the end of the listing
            break;
        }
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        const std::size_t length = std::strlen(d->d_name);
        // Offsets are 32-bit and lengths 8-bit, so a name over 255 bytes or a name block past 4
        // GiB could not be recorded.
        if (length > UINT8_MAX || FNames.size() + length + 1 > UINT32_MAX) {
            error = ENAMETOOLONG; // no Linux file system gives either
            break;
        }
        FItems.push_back(
            {static_cast<std::uint32_t>(FNames.size()), static_cast<std::uint8_t>(length), d->d_type});
        // Each name is stored with its terminating NUL (length + 1 bytes), which is what lets
        // CName hand it straight to system calls.
        FNames.insert(FNames.end(), d->d_name, d->d_name + length + 1);
    }
    ::closedir(dir);
    // A listing that failed partway is discarded whole, so a caller never sees part of a folder.
    if (error != 0) {
        FNames.clear();
        FItems.clear();
        return error;
    }
    // string_view comparison orders by unsigned byte values, so the order follows the raw bytes
    // whatever the locale; only FItems is reordered and the names stay where they were written.
    std::sort(FItems.begin(), FItems.end(), [this](const TItem& a, const TItem& b) {
        return std::string_view(FNames.data() + a.Offset, a.Length) <
               std::string_view(FNames.data() + b.Offset, b.Length);
    });
    return 0;
}

TDirEntry TFolderListing::Entry(std::size_t i) const {
    TDirEntry e;
    e.RawName = Name(i);
    e.Type = Type(i);
    return e;
}

bool IdentityOf(int fd, TFileId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

TUniqueFd OpenFolderStep(int parentFd, const std::string& name, bool pathOnly, const TFileId* expect,
                         int& error) {
    // O_NOFOLLOW with O_DIRECTORY makes a symbolic link or a non-folder in place of name fail
    // instead of being entered.
    const int flags = (pathOnly ? O_PATH : O_RDONLY) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    TUniqueFd fd(::openat(parentFd, name.c_str(), flags));
    if (!fd.valid()) {
        error = errno;
        return fd;
    }
    error = 0;
    // The identity is taken from the opened descriptor, not from the path, so it describes exactly
    // the folder that later opens will be anchored to.
    if (expect != nullptr) {
        TFileId id;
        if (!IdentityOf(fd.get(), id)) {
            error = errno;
            return TUniqueFd();
        }
        if (id != *expect) {
            error = ChangedError;
            return TUniqueFd();
        }
    }
    return fd;
}

bool MeansChanged(int error) {
    // ENOENT: gone; ENOTDIR: replaced by something that is not a folder; ELOOP: replaced by a
    // symbolic link, which O_NOFOLLOW refuses.
    return error == ChangedError || error == ENOENT || error == ENOTDIR || error == ELOOP;
}

void StatEntry(int folderFd, TDirEntry& entry) {
    // At most one statx per entry: both a success and a failure are remembered, and later calls
    // return at once.
    if (entry.Stated || entry.StatFailed)
        return;
    struct statx st {};
    if (::statx(folderFd, entry.RawName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_NLINK,
                &st) != 0) {
        entry.StatFailed = true;
        return;
    }
    FillFromStatx(entry, st);
}

bool StatPath(const QString& path, TDirEntry& entry) {
    const QByteArray native = EncodeFileName(path);
    struct statx st {};
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_NLINK,
                &st) != 0)
        return false;
    // For a path without "/" lastIndexOf gives -1, and the whole path becomes the name.
    const qsizetype slash = native.lastIndexOf('/');
    entry.RawName = native.mid(slash + 1).toStdString();
    FillFromStatx(entry, st);
    return true;
}

} // namespace kestrix
