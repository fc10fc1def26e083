#pragma once

// Performs one queued item: checks the file against what the search saw (and, in content modes,
// that an unchanged copy of its group is left), writes the journal line before the item, acts,
// and writes the outcome.
//
// The file that was checked is the file that goes: before the last step it takes a private name in its own
// folder (see privatename.h); the entry under that name must be the verified inode, and the kept copy of its
// group must still be there (held open, its name still that inode) right before the final step; otherwise the
// file goes back to its name and the item fails. A move across file systems copies to a temporary name in the
// target (journaled with its inode), keeps the metadata as mv does, writes the copy and then the target
// folder to disk, renames it into place without replacing, and only then takes the source out of reach and
// removes it. Whatever the action made is removed by its inode.
//
// A clone asks the kernel to share the file's extents with the kept copy's; the kernel compares
// the bytes under its locks, so the file keeps its inode, bytes and metadata. A link gives the
// kept copy a private name in the file's folder, checks both, then swaps that name with the
// file's (RENAME_EXCHANGE: the name is never missing); the replaced file, now under the private
// name, must be the verified one, or the names are swapped back.

#include "core/actions/actionitem.h"
#include "core/actions/actionjournal.h"
#include "core/actions/heldcopy.h"
#include "core/platform/uniquefd.h"

#include <optional>

namespace kestrix::actions {

class TPrivateName;

class TItemExecutor {
public:
    TItemExecutor(TItemSettings settings, TActionJournal* journal, QString actionId);

    TItemOutcome Run(const TActionItem& item);
    // Writes to disk what the items since the last call left for it (their last journal lines,
    // the trash folders that took a file): 0 or the errno of the trash folders. Their outcomes
    // are reported only after this.
    int Sync();

private:
    // The file of the current item as checked, and the kept copy of its group that was checked
    // with it, held open until the act.
    // A folder handle the executor owns (see FFolder).
    struct TFolderRef {
        int Fd = -1;
        int get() const { return Fd; }
        bool valid() const { return Fd >= 0; }
    };
    struct TChecked {
        TFolderRef Dir;
        QByteArray Folder;
        QByteArray Name;
        QByteArray Path;
        struct stat St {};
        std::optional<THeldCopy> Kept;
    };

    TItemOutcome Delete(TChecked& file);
    TItemOutcome Trash(TChecked& file);
    TItemOutcome Rename(const TActionItem& item, TChecked& file);
    TItemOutcome Move(const TActionItem& item, TChecked& file, bool keepSource);
    TItemOutcome MoveAcross(TChecked& file, int targetDir, const QByteArray& target, const QByteArray& wanted,
                            bool keepSource);
    TItemOutcome NewItem(const TActionItem& item);
    // Clone and link: the file keeps its name and shares the kept copy's data (itemlinks.cpp).
    TItemOutcome Share(const TActionItem& item, TChecked& file);
    TItemOutcome Clone(TChecked& file, const TJournalEntry& start);
    TItemOutcome Link(TChecked& file, TJournalEntry& start);
    // `sameDevice`: only a copy on the file's own file system counts.
    TItemOutcome CheckKeptCopies(const TActionItem& item, TChecked& file, bool compareBytes,
                                 bool sameDevice = false);
    // Takes the file out of reach under `hidden`, checks it and the kept copy; on failure the file
    // is back at its name (or, when its name was taken meanwhile, stays under `hidden`, as the
    // reason says). `start` is the item's start record.
    // `verifyNow` false: the caller's next step checks the private name itself (HideAndRemove).
    TItemOutcome Hide(TChecked& file, TPrivateName& hidden, const TJournalEntry& start,
                      bool verifyNow = true);
    // Hide, then unlink the private name while it is the verified file: the source's last step in
    // a delete and a move to another file system. On failure the file is back at its name.
    TItemOutcome HideAndRemove(TChecked& file, TPrivateName& hidden, const TJournalEntry& start);
    // The outcome of a failed step after the file was hidden: back to its name first.
    TItemOutcome FailHidden(TPrivateName& hidden, const QByteArray& path, int error, QString reason);
    // The file holds its final name `dest`: journaled, and the outcome names it.
    TItemOutcome Placed(const TJournalEntry& start, const QByteArray& dest, TItemOutcome outcome);
    // No final name was had: the file goes back from its private name unless that already failed.
    TItemOutcome NotPlaced(TPrivateName& hidden, const TJournalEntry& start, TItemOutcome outcome);
    TJournalEntry Entry(const char* event, const char* op, const TChecked& file) const;
    void Log(const TJournalEntry& entry, const char* event, const QString& reason = {},
             const QByteArray& dest = {});
    void Log(TJournalEntry entry);

    // The item's folder, opened as the search saw it; -1 and errno when it cannot be. `fresh`
    // opens it again even when the last item's folder is the same.
    int OpenFolder(const TActionItem& item, const QByteArray& folder, bool fresh);
    // Looks the item's file up in its folder into `file`: 0 or the errno.
    int StatIn(const TActionItem& item, const QByteArray& folder, const QByteArray& name, TChecked& file,
               bool fresh);

    TItemSettings FSettings;
    // The last item's folder stays open for the next: most items of a batch share folders, and
    // opening one costs a walk of its whole path.
    struct {
        QByteArray Path;
        std::uint64_t Dev = 0, Ino = 0;
        TUniqueFd Fd;
    } FFolder;
    TTrashBin FTrash;
    TActionJournal* FJournal;
    QString FActionId;
    int FItem = 0;
};

QString OperationName(TOperation operation);

} // namespace kestrix::actions
