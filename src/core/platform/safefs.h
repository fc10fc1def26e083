#pragma once

// File-system steps for the actions: every file is reached through a folder handle opened one
// component at a time without following symbolic links, and nothing is ever renamed over an
// existing name.

#include "core/platform/uniquefd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QList>
#include <QStringBuilder>
#include <QStringList>
#include <sys/stat.h>

namespace kestrix::platform {

struct TSavedMetadata;

// What the search saw of a file; the action acts only while the file still looks like this.
struct TFileStamp {
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
    std::int64_t Size = 0;
    std::int64_t MTimeNs = 0; // modification time in nanoseconds since the epoch
    // A record that holds no more than a DOS date/time (2 s): then only that is compared.
    bool DosTimeOnly = false;
    std::int32_t DosTime = 0;
};

TFileStamp StampOf(const struct stat& st);
// Regular file with the same identity, size and modification time. An Ino of 0 (a list loaded
// from a file) leaves the identity out, a Dev of 0 the device.
bool MatchesStamp(const struct stat& st, const TFileStamp& stamp);

struct TSplitPath {
    QByteArray Folder; // absolute, without a trailing "/" (except for the root)
    QByteArray Name;
};
// An absolute path split into its folder and last name; empty Name when there is none.
TSplitPath SplitPath(const QByteArray& absolute);

// Opens an absolute folder component by component with O_NOFOLLOW; -1 and errno on failure
// (ELOOP/ENOTDIR when a component is a symbolic link or not a folder).
TUniqueFd OpenFolderNoFollow(const QByteArray& absolute);
// Opens a folder by its path and keeps it only while it is the folder (device, inode) seen
// before; -1 and errno ELOOP when it is another one now.
TUniqueFd OpenFolderAs(const QByteArray& absolute, std::uint64_t dev, std::uint64_t ino);
// The same, creating missing folders (mode 0777 minus umask) on the way.
TUniqueFd MakeFoldersNoFollow(const QByteArray& absolute);

// renameat2 with RENAME_NOREPLACE: 0 or the errno.
int RenameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to);

// "name (n).ext" as used for every collision; the extension starts at the last period unless
// that period is the name's first character.
QByteArray CollisionName(const QByteArray& name, int n);
// Whether a name is taken in the folder (any kind of entry, links included).
bool NameTaken(int dir, const QByteArray& name);
// 0 when the name is free in the folder, EEXIST when an entry of any kind holds it, else the errno
// of the look-up (ENAMETOOLONG: the file system cannot hold a name that long).
int NameState(int dir, const QByteArray& name);

// The same inode (device, inode) with the same size, modification and change times (ns); the
// change time left out when `changeTime` is false (a name added to the file changes it).
bool SameInodeUnchanged(const struct stat& a, const struct stat& b, bool changeTime = true);

// Removes dir/name only while that name is the inode (dev, ino): 0, ESTALE when another file holds
// the name now, or the errno.
int UnlinkIfSame(int dir, const QByteArray& name, std::uint64_t dev, std::uint64_t ino);
// Writes a folder's entries to disk: 0 or the errno.
int SyncFolder(int dir);

struct TCopyOptions {
    // Checked between blocks; once set the copy stops and is removed (ECANCELED).
    const std::atomic<bool>* Abort = nullptr;
    // Runs once the new file exists and before a byte is written (the journal records its inode).
    std::function<void(const struct stat& created)> OnCreated;
    // What of the metadata could not be kept (see CopyMetadata); null: not reported.
    QStringList* Warnings = nullptr;
    // Given: the copy gets this metadata instead of the source's.
    const TSavedMetadata* Metadata = nullptr;
};

// Copies a regular file opened as src into a new file dstName in dstDir (O_EXCL, private until
// done), compares size and content with the source, keeps the metadata as mv does (CopyMetadata)
// and writes it to disk. On failure the partial copy is removed (by its inode). 0 or the errno
// (EIO when the copy read back differs, ECANCELED when aborted).
int CopyVerified(int src, const struct stat& srcSt, int dstDir, const QByteArray& dstName,
                 const TCopyOptions& options = {});

// Byte-by-byte comparison of two open files from their start.
bool SameContent(int a, int b);

} // namespace kestrix::platform
