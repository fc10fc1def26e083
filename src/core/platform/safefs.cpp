/*
 * Opens folders by absolute path without following a link anywhere on the way, either in one
 * openat2 call or one component at a time, and creates missing folders when asked. CopyVerified
 * creates the copy unnamed where the file system allows (O_TMPFILE), or else under its name with
 * O_EXCL. It writes the copy in 1 MiB chunks, checks its size and every byte, applies metadata and
 * fsyncs it; an unnamed copy then gets its name through linkat, which never replaces. A failed
 * named copy is unlinked only while the name still holds the inode that was created. The other
 * helpers support checks made before a change: stamps of identity, size and time, the state of a
 * name, and renames that refuse to replace.
 */
#include "core/platform/safefs.h"

#include "core/platform/copymetadata.h"
#include "core/platform/dostime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace kestrix::platform {

namespace {

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empty parts from doubled or trailing slashes and "." are dropped, while ".." is kept so that
// OpenChain refuses it. Example: "/a//./b/" gives "a" and "b".
std::vector<QByteArray> Components(const QByteArray& absolute) {
    std::vector<QByteArray> parts;
    for (const QByteArray& part : absolute.split('/'))
        if (!part.isEmpty() && part != ".")
            parts.push_back(part);
    return parts;
}

// The whole path in one call, no link followed anywhere on it (the kernel walks it as the chain
// below does); nullopt where openat2 is missing, so the chain does it.
std::optional<TUniqueFd> OpenNoSymlinks(const QByteArray& absolute) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(DirFlags);
    // RESOLVE_NO_SYMLINKS refuses a link at any component of the path, not only at the last one.
    how.resolve = RESOLVE_NO_SYMLINKS;
    TUniqueFd dir(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, absolute.constData(), &how, sizeof how)));
    if (!dir.valid() && (errno == ENOSYS || errno == EPERM || errno == EAGAIN))
        return std::nullopt; // no openat2 (or a filter refusing it): the chain decides
    return dir;
}

TUniqueFd OpenChain(const QByteArray& absolute, bool create) {
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return TUniqueFd();
    }
    if (absolute.contains("/../") || absolute.endsWith("/..")) {
        errno = EINVAL;
        return TUniqueFd();
    }
    // Most folders exist: one call instead of an open and a close per component.
    if (std::optional<TUniqueFd> whole = OpenNoSymlinks(absolute);
        whole && (whole->valid() || !create || errno != ENOENT))
        return std::move(*whole);
    // The fallback, and the way to create folders: walk from "/" one component at a time, each
    // openat relative to the folder before it and with O_NOFOLLOW.
    TUniqueFd dir(::open("/", DirFlags));
    for (const QByteArray& part : Components(absolute)) {
        // A failed earlier step returns its invalid descriptor, with errno still set by that open.
        if (!dir.valid())
            return dir;
        if (part == "..") {
            errno = EINVAL;
            return TUniqueFd();
        }
        int fd = ::openat(dir.get(), part.constData(), DirFlags);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST means the folder appeared in between; the reopen still uses O_NOFOLLOW and so
            // refuses a link placed there.
            if (::mkdirat(dir.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return TUniqueFd();
            fd = ::openat(dir.get(), part.constData(), DirFlags);
        }
        dir.reset(fd);
    }
    return dir;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        // EINTR is retried; a write of 0 bytes is reported as EIO so that the loop cannot spin
        // forever.
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Reads with pread at an explicit offset, so the descriptor's own position is neither used nor
// moved; it returns fewer than size bytes only at end of file, and -1 on error.
ssize_t ReadFull(int fd, char* data, std::size_t size, off_t at) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

int CopyBytes(int src, int dst, const std::atomic<bool>* abort) {
    constexpr std::size_t size = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(size); // not zeroed: small files are many
    off_t at = 0;
    for (;;) {
        // Abort is checked once per chunk, so a cancel takes effect after at most one 1 MiB read
        // and write and returns ECANCELED.
        if (abort && abort->load())
            return ECANCELED;
        const ssize_t n = ReadFull(src, buffer.get(), size, at);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        // Writes go to dst's current position, which starts at 0 for a new file and advances with
        // each write, in step with at.
        if (!WriteAll(dst, buffer.get(), static_cast<std::size_t>(n)))
            return errno;
        at += n;
    }
}

} // namespace

TFileStamp StampOf(const struct stat& st) {
    // Example: 12 s and 500 ns give MTimeNs 12000000500.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool MatchesStamp(const struct stat& st, const TFileStamp& stamp) {
    const TFileStamp now = StampOf(st);
    if (!S_ISREG(st.st_mode) || now.Size != stamp.Size)
        return false;
    // A stamp whose Ino or Dev is 0 skips that part of the check.
    if ((stamp.Ino != 0 && now.Ino != stamp.Ino) || (stamp.Dev != 0 && now.Dev != stamp.Dev))
        return false;
    return stamp.DosTimeOnly ? UnixTimeToDosDateTime(st.st_mtim.tv_sec) == stamp.DosTime
                             : now.MTimeNs == stamp.MTimeNs;
}

TSplitPath SplitPath(const QByteArray& absolute) {
    QByteArray path = absolute;
    // Trailing slashes go first. "/a/b/" gives "/a" and "b", "/x" gives "/" and "x", and a name
    // without "/" gives an empty folder.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray(), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

TUniqueFd OpenFolderNoFollow(const QByteArray& absolute) {
    return OpenChain(absolute, false);
}

TUniqueFd OpenFolderAs(const QByteArray& absolute, std::uint64_t dev, std::uint64_t ino) {
    // Unlike OpenChain, this follows links along the whole path; the folder is accepted only when
    // its inode matches, and its device too when dev is not 0, else errno is ELOOP.
    TUniqueFd dir(::open(absolute.constData(), DirFlags & ~O_NOFOLLOW));
    struct stat st {};
    if (!dir.valid() || ::fstat(dir.get(), &st) != 0)
        return TUniqueFd();
    if (static_cast<std::uint64_t>(st.st_ino) != ino ||
        (dev != 0 && static_cast<std::uint64_t>(st.st_dev) != dev)) {
        errno = ELOOP;
        return TUniqueFd();
    }
    return dir;
}

TUniqueFd MakeFoldersNoFollow(const QByteArray& absolute) {
    return OpenChain(absolute, true);
}

int RenameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    const long rc =
        ::syscall(SYS_renameat2, fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE);
    // With RENAME_NOREPLACE an existing target makes the call fail instead of being overwritten,
    // and that errno is returned.
    return rc == 0 ? 0 : errno;
}

QByteArray CollisionName(const QByteArray& name, int n) {
    // Example: "a.txt" with 2 gives "a (2).txt", "a.tar.gz" gives "a.tar (2).gz", and ".bashrc",
    // whose dot is at 0, gives ".bashrc (2)".
    const qsizetype dot = name.lastIndexOf('.');
    const bool hasExt = dot > 0;
    const QByteArray base = hasExt ? name.left(dot) : name;
    const QByteArray ext = hasExt ? name.mid(dot) : QByteArray();
    return base + " (" + QByteArray::number(n) + ")" + ext;
}

bool NameTaken(int dir, const QByteArray& name) {
    // Any error other than ENOENT also counts as taken.
    return NameState(dir, name) != 0;
}

int NameState(int dir, const QByteArray& name) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a dangling link count as taken.
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// ctime also changes on metadata changes and renames, so changeTime makes the check stricter.
bool SameInodeUnchanged(const struct stat& a, const struct stat& b, bool changeTime) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           (!changeTime || (a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec));
}

int UnlinkIfSame(int dir, const QByteArray& name, std::uint64_t dev, std::uint64_t ino) {
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // ESTALE: the name now holds another object, which is left in place.
    if (static_cast<std::uint64_t>(st.st_dev) != dev || static_cast<std::uint64_t>(st.st_ino) != ino)
        return ESTALE;
    // Flags 0 mean a folder at the name is not removed.
    return ::unlinkat(dir, name.constData(), 0) == 0 ? 0 : errno;
}

int SyncFolder(int dir) {
    return ::fsync(dir) == 0 ? 0 : errno;
}

namespace {

// The copy is made without a name where the file system can (O_TMPFILE): its inode is known, and
// journaled, before any name points at it, so a kill at any moment leaves nothing unaccounted
// for. Elsewhere it is made under its name with O_EXCL.
TUniqueFd CreateCopy(int dstDir, const QByteArray& dstName, bool& unnamed) {
    // O_TMPFILE makes a file with no name in the folder "."; its mode is 0600 until metadata is
    // applied.
    TUniqueFd dst(::openat(dstDir, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
    unnamed = dst.valid();
    // These three errors are taken as no O_TMPFILE support and fall back to a named file; any
    // other error is returned as is.
    if (unnamed || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return dst;
    return TUniqueFd(
        ::openat(dstDir, dstName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

// Gives an unnamed copy its name; never replaces (linkat fails on a taken name).
int NameCopy(int dst, int dstDir, const QByteArray& dstName) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(dst);
    // linkat on the /proc/self/fd entry with AT_SYMLINK_FOLLOW gives the O_TMPFILE inode a name;
    // it fails when the name already exists.
    return ::linkat(AT_FDCWD, self.constData(), dstDir, dstName.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                     : errno;
}

} // namespace

int CopyVerified(int src, const struct stat& srcSt, int dstDir, const QByteArray& dstName,
                 const TCopyOptions& options) {
    bool unnamed = false;
    TUniqueFd dst = CreateCopy(dstDir, dstName, unnamed);
    struct stat created {};
    if (!dst.valid())
        return errno;
    if (::fstat(dst.get(), &created) != 0) {
        const int error = errno;
        // Only a named file needs removing; an unnamed one goes away when dst is closed.
        if (!unnamed)
            ::unlinkat(dstDir, dstName.constData(), 0); // made by O_EXCL just now
        return error;
    }
    // Called with the new file's stat before any byte is copied.
    if (options.OnCreated)
        options.OnCreated(created);
    int error = CopyBytes(src, dst.get(), options.Abort);
    struct stat copied {};
    if (error == 0 && ::fstat(dst.get(), &copied) != 0)
        error = errno;
    // Size is the quick test; SameContent then re-reads both files from offset 0.
    if (error == 0 && (copied.st_size != srcSt.st_size || !SameContent(src, dst.get())))
        error = EIO;
    QStringList warnings;
    if (error == 0)
        error = options.Metadata != nullptr ? ApplyMetadata(dst.get(), *options.Metadata, warnings)
                                            : CopyMetadata(src, srcSt, dst.get(), warnings);
    // The data is flushed before naming, so the name never points at content that is not yet on
    // disk.
    if (error == 0 && ::fsync(dst.get()) != 0)
        error = errno;
    if (error == 0 && unnamed)
        error = NameCopy(dst.get(), dstDir, dstName);
    // Comparing with the created inode means a file that took the name meanwhile is not deleted;
    // warnings reach the caller only for a finished copy.
    if (error != 0 && !unnamed)
        UnlinkIfSame(dstDir, dstName, created.st_dev, created.st_ino);
    else if (error == 0 && options.Warnings)
        *options.Warnings += warnings;
    return error;
}

bool SameContent(int a, int b) {
    // Sized to the file (most are small) and left uninitialised: two zeroed 256 KiB buffers per
    // call cost more than comparing a small file.
    struct stat st {};
    // Example: a 100-byte file gets 4096-byte buffers, while a 300000-byte file is compared in
    // 262144-byte chunks.
    const std::size_t size = ::fstat(a, &st) == 0 && st.st_size >= 0 && st.st_size < (1 << 18)
                                 ? std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096)
                                 : std::size_t{1} << 18;
    const auto left = std::make_unique_for_overwrite<char[]>(size);
    const auto right = std::make_unique_for_overwrite<char[]>(size);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ReadFull(a, left.get(), size, at);
        const ssize_t m = ReadFull(b, right.get(), size, at);
        // Different lengths from the two reads mean the files differ in size.
        if (n < 0 || m < 0 || n != m)
            return false;
        // Both files reached their end together with equal bytes so far.
        if (n == 0)
            return true;
        if (std::memcmp(left.get(), right.get(), static_cast<std::size_t>(n)) != 0)
            return false;
        at += n;
    }
}

} // namespace kestrix::platform
