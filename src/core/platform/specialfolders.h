#pragma once

#include <cstdint>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

struct TMountPoint {
    QString Path; // with a trailing "/"
    QString FsType;
    std::uint64_t Dev = 0; // st_dev of the files on it
};

// The folders the walk treats specially, each with a trailing "/". Detected once per search;
// tests build their own.
struct TSpecialFolders {
    QStringList SystemFolders; // skipped when system folders are skipped
    QStringList TempFolders;   // temporary folders and the cache folder
    QStringList TrashFolders;  // the user's trash
    std::vector<TMountPoint> Mounts;
    // Devices of pseudo file systems that the file-system type alone does not tell: the tmpfs of
    // /run and /dev/shm and the devtmpfs of /dev (both report the type of tmpfs).
    std::vector<std::uint64_t> PseudoDevices;
    QString TrashUid; // the user's id, for "<mount>/.Trash-<uid>/"

    static TSpecialFolders Detect();

    bool IsSystemFolder(const QString& folder) const;
    bool IsTempFolder(const QString& folder) const;
    bool IsRecycleBin(const QString& folder) const;
    // A folder of a pseudo file system (proc, sysfs, cgroup …), never walked whatever the options;
    // decided by the file system of the open folder, not by its path.
    // dev is the folder's st_dev, which the caller has at hand.
    bool IsPseudoFileSystem(int folderFd, std::uint64_t dev) const;
    // The mount point that holds the folder ("/" when nothing else does).
    QString MountOf(const QString& folder) const;
};

// Mount points and their file-system types as the kernel lists them (octal escapes decoded).
std::vector<TMountPoint> ParseMountInfo(const QByteArray& mountinfo);

} // namespace kestrix
