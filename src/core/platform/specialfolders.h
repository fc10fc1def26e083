#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

struct TMountPoint {
    QString Path; // with a trailing "/"
    QString FsType;
};

// The folders the walk treats specially, each with a trailing "/". Detected once per search;
// tests build their own.
struct TSpecialFolders {
    QStringList SystemFolders; // skipped when system folders are skipped
    QStringList TempFolders;   // temporary folders and the cache folder
    QStringList TrashFolders;  // the user's trash
    QStringList PseudoFolders; // never walked, whatever the options
    std::vector<TMountPoint> Mounts;
    QString TrashUid; // the user's id, for "<mount>/.Trash-<uid>/"

    static TSpecialFolders Detect();

    bool IsSystemFolder(const QString& folder) const;
    bool IsTempFolder(const QString& folder) const;
    bool IsRecycleBin(const QString& folder) const;
    bool IsPseudoFolder(const QString& folder) const;
    // The mount point that holds the folder ("/" when nothing else does).
    QString MountOf(const QString& folder) const;
};

// Mount points and their file-system types as the kernel lists them (octal escapes decoded).
std::vector<TMountPoint> ParseMountInfo(const QByteArray& mountinfo);

} // namespace kestrix
