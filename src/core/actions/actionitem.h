#pragma once

#include "core/actions/trash.h"
#include "core/platform/filenames.h"
#include "core/platform/safefs.h"

#include <atomic>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix::actions {

// A path's bytes as the program's text (bytes that are no UTF-8 survive the round trip).
inline QString PathText(const QByteArray& path) {
    return DecodeFileName(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
}

enum class TOperation {
    opNoMoreItems,
    opMoveItem,
    opCopyItem,
    opDeleteItem,
    opRenameItem,
    opNewItem,
    // Beyond the shell's operations: the file keeps its name and gives up its own data, sharing the
    // kept copy's (extents shared by the file system, or the name linked to the kept copy's inode).
    opCloneItem,
    opLinkItem,
};

// A copy of the same group that the action leaves in place, as the search saw it.
struct TKeptCopy {
    QString Path;
    platform::TFileStamp Stamp;
    // The folder (device, inode) the walk saw holding it; 0 when unknown (see TActionItem).
    std::uint64_t FolderDev = 0;
    std::uint64_t FolderIno = 0;
};

struct TActionItem {
    TOperation Operation = TOperation::opNoMoreItems;
    QString Source;
    QString DestFolder;
    QString NewName;
    QString TempleteName;
    quint32 FileAttr = 0;
    // What the search saw of Source; when set, the item is done only while the file matches it.
    std::optional<platform::TFileStamp> Expected;
    // The folder (device, inode) the walk saw holding Source. When set, the folder is opened by
    // its path as the walk did (a root given through a link works) and must still be that folder;
    // otherwise the path is opened component by component without following any link.
    std::uint64_t FolderDev = 0;
    std::uint64_t FolderIno = 0;
    // Content modes: at least one of these must still match before the file is touched.
    bool NeedsKeptCopy = false;
    std::vector<TKeptCopy> KeptCopies;
};

// Error codes beyond errno for the checks made right before an item.
enum TVerifyError : int {
    ErrChangedSinceSearch = 20001,
    ErrNoUnchangedCopy = 20002,
    ErrDiffersFromKeptCopy = 20003,
    ErrNoUsableTrash = 20004,
    ErrInterrupted = 20005,     // the action was stopped during the item; the item was rolled back
    ErrCannotShare = 20006,     // the file system cannot share data between these files
    ErrMetadataDiffers = 20007, // a link would change the file's owner, mode or times (not forced)
};

struct TItemOutcome {
    int Error = 0; // 0, an errno, or a TVerifyError
    QString Reason;
    bool Missing = false; // the file was gone before the action touched it
    QString NewPath;      // where the file is now (moved, renamed, trashed, copied, created)
    QString TrashInfo;
    QStringList Warnings;       // done, but not all of it kept (a moved file's owner, its attributes)
    std::int64_t Reclaimed = 0; // bytes the file system got back (a clone or a link)
    bool Succeeded() const { return Error == 0; }
};

struct TItemSettings {
    bool ToTrash = true;            // delete into the trash (fofAllowUndo)
    bool RenameOnCollision = true;  // "name (2).ext" instead of failing on a taken name
    bool VerifyBeforeDelete = true; // byte compare with the kept copy before a permanent delete
    bool AutoCreateDirectories = true;
    // A link replaces a file whose owner, mode or times differ from the kept copy's (they become
    // the kept copy's); otherwise such an item is skipped with the reason.
    bool ForceMetadata = false;
    TTrashEnv Trash;
    // Set when the batch is asked to stop (Cancel, a signal): a long copy ends early and its
    // item is rolled back. Null: never.
    const std::atomic<bool>* Abort = nullptr;
};

} // namespace kestrix::actions
