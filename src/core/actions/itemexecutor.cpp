/*
 * Runs one queued item at a time. Run looks the source up through its folder, reusing the last
 * folder handle when it matches, and checks the file against the search's stamp and its kept
 * copies. It then dispatches to the act. Each act writes a start line, takes the file out of reach
 * under a private name, acts, and logs placed, done or failed. FailHidden puts the file back when
 * a later step fails. Log writes lines a later step needs at once and defers the rest until Sync.
 */
#include "core/actions/itemexecutor.h"

#include "core/actions/itemsteps.h"
#include "core/actions/linkrules.h"
#include "core/actions/pausepoint.h"
#include "core/actions/privatename.h"
#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix::actions {

using kestrix::TUniqueFd;
using namespace steps;

// The journal's word for each operation; opNoMoreItems and any value the switch does not name give
// an empty string.
QString OperationName(TOperation operation) {
    switch (operation) {
    case TOperation::opMoveItem:
        return QStringLiteral("move");
    case TOperation::opCopyItem:
        return QStringLiteral("copy");
    case TOperation::opDeleteItem:
        return QStringLiteral("delete");
    case TOperation::opRenameItem:
        return QStringLiteral("rename");
    case TOperation::opNewItem:
        return QStringLiteral("new");
    case TOperation::opCloneItem:
        return QStringLiteral("clone");
    case TOperation::opLinkItem:
        return QStringLiteral("hardlink");
    case TOperation::opNoMoreItems:
        break;
    }
    return {};
}

// FTrash is built from the moved-in settings; this works because FSettings is declared before
// FTrash and so is initialized first.
TItemExecutor::TItemExecutor(TItemSettings settings, TActionJournal* journal, QString actionId)
    : FSettings(std::move(settings)), FTrash(FSettings.Trash), FJournal(journal),
      FActionId(std::move(actionId)) {
}

// Flushes the lines Log deferred with AppendLater, then returns only the trash's sync result; a
// journal write failure is not part of the returned value.
int TItemExecutor::Sync() {
    if (FJournal)
        FJournal->WritePending(); // a failure stays in the journal's Error for the batch's end
    return FTrash.Sync();
}

// A journal record stamped with the action id, the item number that Run counts in FItem, and the
// checked file's path, size, device and inode; callers add Hidden, Dest or Reason.
TJournalEntry TItemExecutor::Entry(const char* event, const char* op, const TChecked& file) const {
    TJournalEntry entry;
    entry.Action = FActionId;
    entry.Item = FItem;
    entry.Event = QString::fromLatin1(event);
    entry.Operation = QString::fromLatin1(op);
    entry.Source = file.Path;
    entry.Size = file.St.st_size;
    entry.Dev = static_cast<std::uint64_t>(file.St.st_dev);
    entry.Ino = static_cast<std::uint64_t>(file.St.st_ino);
    return entry;
}

void TItemExecutor::Log(TJournalEntry entry) {
    if (!FJournal)
        return;
    // What the disk itself shows after a kill (the private name taken, the item's end) may wait
    // for the next line; every line a later step needs (a start, a place) is written at once.
    const QString& event = entry.Event;
    if (event == u"hidden" || event == u"done" || event == u"failed")
        FJournal->AppendLater(std::move(entry));
    else
        FJournal->Append(std::move(entry));
}

// Derives a follow-up line from the item's start record: same identity and paths, a new event and
// reason, Time cleared, and Dest replaced only when one is given, so Log(start, "done") keeps
// start's Hidden.
void TItemExecutor::Log(const TJournalEntry& start, const char* event, const QString& reason,
                        const QByteArray& dest) {
    TJournalEntry entry = start;
    entry.Event = QString::fromLatin1(event);
    entry.Time.clear();
    entry.Reason = reason;
    if (!dest.isEmpty())
        entry.Dest = dest;
    Log(std::move(entry));
}

TItemOutcome TItemExecutor::Run(const TActionItem& item) {
    // The item is numbered before any check, so even an item that fails early uses up its number
    // and thus its private name.
    ++FItem;
    if (item.Operation == TOperation::opNewItem)
        return NewItem(item);
    TChecked file;
    const QByteArray source = EncodeFileName(item.Source);
    const auto [folder, name] = platform::SplitPath(source);
    // A source with no file-name part, or one not starting with '/', is refused before any folder
    // is opened.
    if (name.isEmpty() || !source.startsWith('/'))
        return Fail(EINVAL, QStringLiteral("not an absolute file path"));
    file.Folder = folder;
    file.Name = name;
    file.Path = JoinPath(folder, name);
    // The first look-up may reuse the folder handle kept from the previous item when path, device
    // and inode all match.
    int statError = StatIn(item, folder, name, file, false);
    // The kept handle may be of a folder removed and made again since the last item.
    if (statError == ENOENT)
        statError = StatIn(item, folder, name, file, true);
    if (statError == ENOENT)
        return Missing();
    // A path component that is now a symlink or not a folder is reported as changed since the
    // search, not as a system error.
    if (statError == ELOOP || statError == ENOTDIR)
        return Fail(ErrChangedSinceSearch, ChangedText());
    if (statError != 0)
        return Fail(statError, SystemText(statError));
    // Only a regular file passes, and when the item carries an expected stamp the current stat
    // must match it; for example, a file replaced by a folder fails here before anything is
    // journaled.
    if (!S_ISREG(file.St.st_mode) || (item.Expected && !platform::MatchesStamp(file.St, *item.Expected)))
        return Fail(ErrChangedSinceSearch, ChangedText());

    // Clone and link branch off before the kept-copy check below.
    if (item.Operation == TOperation::opCloneItem || item.Operation == TOperation::opLinkItem)
        return Share(item, file);
    // Byte comparison of kept copies is asked only for a delete that skips the trash, and only
    // when VerifyBeforeDelete is set; a copy skips the kept-copy check because its source stays.
    const bool permanentDelete = item.Operation == TOperation::opDeleteItem && !FSettings.ToTrash;
    if (item.NeedsKeptCopy && item.Operation != TOperation::opCopyItem) {
        TItemOutcome kept = CheckKeptCopies(item, file, permanentDelete && FSettings.VerifyBeforeDelete);
        // A failed check is journaled as a lone failed line, with no start line, because nothing
        // was touched.
        if (!kept.Succeeded()) {
            TJournalEntry entry = Entry("failed", OperationName(item.Operation).toLatin1().constData(), file);
            entry.Reason = kept.Reason;
            Log(entry);
            return kept;
        }
    }
    PausePoint("checked");
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        // ToTrash chooses the trash over permanent deletion; a copy reuses Move with keepSource
        // true.
        return FSettings.ToTrash ? Trash(file) : Delete(file);
    case TOperation::opMoveItem:
        return Move(item, file, false);
    case TOperation::opCopyItem:
        return Move(item, file, true);
    case TOperation::opRenameItem:
        return Rename(item, file);
    default:
        return Fail(EINVAL, QStringLiteral("unknown operation"));
    }
}

// FFolder is reused only when path, device and inode all equal the item's. Otherwise it is
// replaced and the item's identity recorded even when the open failed, so an invalid Fd comes back
// with errno from that open.
int TItemExecutor::OpenFolder(const TActionItem& item, const QByteArray& folder, bool fresh) {
    if (!fresh && FFolder.Fd.valid() && FFolder.Path == folder && FFolder.Dev == item.FolderDev &&
        FFolder.Ino == item.FolderIno)
        return FFolder.Fd.get();
    FFolder.Fd = item.FolderIno != 0 ? platform::OpenFolderAs(folder, item.FolderDev, item.FolderIno)
                                     : platform::OpenFolderNoFollow(folder);
    FFolder.Path = folder;
    FFolder.Dev = item.FolderDev;
    FFolder.Ino = item.FolderIno;
    return FFolder.Fd.get();
}

// file.Dir borrows FFolder's descriptor without owning it, so it is valid only until the next
// OpenFolder. AT_SYMLINK_NOFOLLOW stats a symlink itself, which then fails S_ISREG in Run.
int TItemExecutor::StatIn(const TActionItem& item, const QByteArray& folder, const QByteArray& name,
                          TChecked& file, bool fresh) {
    file.Dir.Fd = OpenFolder(item, folder, fresh);
    if (!file.Dir.valid())
        return errno;
    return ::fstatat(file.Dir.get(), name.constData(), &file.St, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Tries the kept copies in order and keeps the first that opens unchanged, is not the file's own
// inode, and lies on the file's file system when sameDevice is set. With compareBytes it must also
// have the same size and bytes. For example, copy A gone and copy B open with other bytes ends in
// ErrDiffersFromKeptCopy; only copies on other devices give EXDEV; none usable gives
// ErrNoUnchangedCopy.
TItemOutcome TItemExecutor::CheckKeptCopies(const TActionItem& item, TChecked& file, bool compareBytes,
                                            bool sameDevice) {
    bool anyUnchanged = false, otherDevice = false;
    TUniqueFd own;
    for (const TKeptCopy& kept : item.KeptCopies) {
        THeldCopy held;
        // The file itself under another name or mount is no copy of it.
        if (!held.Open(kept) ||
            (held.Seen().st_dev == file.St.st_dev && held.Seen().st_ino == file.St.st_ino))
            continue;
        if (sameDevice && held.Seen().st_dev != file.St.st_dev) {
            otherDevice = true;
            continue;
        }
        anyUnchanged = true;
        if (!compareBytes) {
            file.Kept = std::move(held);
            return {};
        }
        // The file itself is opened once, at the first byte comparison, and must still be the
        // inode that Run stat'ed.
        if (!own.valid()) {
            own.reset(::openat(file.Dir.get(), file.Name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat ownSt {};
            if (!own.valid() || ::fstat(own.get(), &ownSt) != 0 ||
                !platform::SameInodeUnchanged(ownSt, file.St))
                return Fail(ErrChangedSinceSearch, ChangedText());
        }
        // Sizes are compared first, so SameContent runs only on files of equal length.
        if (held.Seen().st_size == file.St.st_size && platform::SameContent(own.get(), held.Fd())) {
            file.Kept = std::move(held);
            return {};
        }
    }
    if (anyUnchanged)
        return Fail(ErrDiffersFromKeptCopy, QStringLiteral("differs from the copy that is kept"));
    if (otherDevice)
        return Fail(EXDEV, OtherFileSystemText());
    return Fail(ErrNoUnchangedCopy, NoKeptCopyText());
}

// Each error from taking the private name gets its own reason. The hidden line is written only
// once the name is taken.
TItemOutcome TItemExecutor::Hide(TChecked& file, TPrivateName& hidden, const TJournalEntry& start,
                                 bool verifyNow) {
    const int error = hidden.Take(file.St);
    if (error == ErrChangedSinceSearch)
        return Fail(error, ChangedText());
    if (error == ENOENT)
        return Missing();
    if (error == EBUSY) // a file of some file system mounted onto the name (a container's /etc/hosts)
        return Fail(error,
                    QStringLiteral("a file system is mounted on its name: it cannot be removed or moved"));
    if (error != 0)
        return Fail(error, SystemText(error));
    Log(start, "hidden");
    PausePoint("hidden");
    // After hiding, the private name must still hold the verified inode and the kept copy its
    // name; if either fails, the file goes back.
    if (verifyNow && !hidden.HoldsVerified(file.St))
        return FailHidden(hidden, start.Hidden, ErrChangedSinceSearch, ChangedText());
    if (file.Kept && !file.Kept->StillThere())
        return FailHidden(hidden, start.Hidden, ErrNoUnchangedCopy, NoKeptCopyText());
    return {};
}

TItemOutcome TItemExecutor::HideAndRemove(TChecked& file, TPrivateName& hidden, const TJournalEntry& start) {
    TItemOutcome outcome = Hide(file, hidden, start, false); // the removal checks the private name
    if (!outcome.Succeeded())
        return outcome;
    // RemoveVerified unlinks only while the private name is the verified inode;
    // ErrChangedSinceSearch keeps its own text, other errors their system text.
    const int error = hidden.RemoveVerified(file.St);
    return error == 0 ? outcome
                      : FailHidden(hidden, start.Hidden, error,
                                   error == ErrChangedSinceSearch ? ChangedText() : SystemText(error));
}

TItemOutcome TItemExecutor::FailHidden(TPrivateName& hidden, const QByteArray& path, int error,
                                       QString reason) {
    // The file is put back only if the private name was taken. If that fails too, the reason names
    // where the file stays, as "…; the file stays as <folder>/<private name> (<error>)".
    if (hidden.Taken()) {
        const int back = hidden.PutBack();
        if (back != 0)
            reason += QStringLiteral("; the file stays as %1 (%2)").arg(PathText(path), SystemText(back));
    }
    return Fail(error, reason);
}

TItemOutcome TItemExecutor::Delete(TChecked& file) {
    // The start line, carrying the private name, is journaled before hiding; the end line follows
    // either way.
    TPrivateName hidden(file.Dir.get(), file.Name, PrivateName(FActionId, FItem));
    TJournalEntry start = Entry("start", "delete", file);
    start.Hidden = JoinPath(file.Folder, hidden.Hidden());
    Log(start);
    TItemOutcome outcome = HideAndRemove(file, hidden, start);
    Log(start, outcome.Succeeded() ? "done" : "failed", outcome.Reason);
    return outcome;
}

TItemOutcome TItemExecutor::Trash(TChecked& file) {
    TPrivateName hidden(file.Dir.get(), file.Name, PrivateName(FActionId, FItem));
    TJournalEntry start = Entry("start", "trash", file);
    start.Hidden = JoinPath(file.Folder, hidden.Hidden());
    Log(start);
    TItemOutcome outcome = Hide(file, hidden, start);
    if (!outcome.Succeeded()) {
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    // The place in the trash is journaled (a second start of the item) before the file moves.
    TJournalEntry atPlace = start;
    // The callback journals the trash paths before the file moves, and EXDEV from the trash
    // becomes ErrNoUsableTrash.
    TTrashResult result = FTrash.Put(
        file.Dir.get(), file.Folder, file.Name, file.St,
        [&](const TTrashed& place) {
            atPlace.Dest = place.FilesPath;
            atPlace.TrashInfo = place.InfoPath;
            Log(atPlace);
        },
        hidden.Hidden());
    if (result.Error) {
        outcome = FailHidden(hidden, start.Hidden,
                             result.Error == EXDEV ? int(ErrNoUsableTrash) : result.Error, result.Reason);
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    // The done line and the outcome carry the paths that the trash result reports.
    atPlace.TrashInfo = result.Place.InfoPath;
    Log(atPlace, "done", {}, result.Place.FilesPath);
    outcome.NewPath = PathText(result.Place.FilesPath);
    outcome.TrashInfo = PathText(result.Place.InfoPath);
    return outcome;
}

TItemOutcome TItemExecutor::Rename(const TActionItem& item, TChecked& file) {
    const QByteArray wanted = EncodeFileName(item.NewName);
    // Names with a slash, and the dot entries, are refused before the journal or the file is
    // touched.
    if (wanted.isEmpty() || wanted.contains('/') || wanted == "." || wanted == "..")
        return Fail(EINVAL, QStringLiteral("not a valid file name"));
    const int dir = file.Dir.get();
    TPrivateName hidden(dir, file.Name, PrivateName(FActionId, FItem));
    TJournalEntry start = Entry("start", "rename", file);
    start.Dest = JoinPath(file.Folder, wanted);
    start.Hidden = JoinPath(file.Folder, hidden.Hidden());
    Log(start);
    TItemOutcome outcome = Hide(file, hidden, start);
    // The loop runs only while hiding succeeded. With RenameOnCollision, an EEXIST from the
    // no-replace rename means the name was taken after FreeName, so another is sought; without it,
    // EEXIST fails the item.
    for (int attempt = 0; outcome.Succeeded() && attempt < MaxCollisionNames; ++attempt) {
        QByteArray chosen;
        int error = FreeName(dir, wanted, FSettings.RenameOnCollision, chosen);
        if (error == 0) {
            error = platform::RenameNoReplace(dir, hidden.Hidden(), dir, chosen);
            if (error == EEXIST && FSettings.RenameOnCollision)
                continue; // taken between the look-up and the rename
        }
        if (error != 0) {
            outcome = FailHidden(hidden, start.Hidden, error,
                                 error == EEXIST ? QStringLiteral("a file with the new name exists")
                                                 : SystemText(error));
            break;
        }
        // Success returns from inside the loop. Leaving the loop means hiding failed, an error
        // broke it, or every attempt collided.
        return Placed(start, JoinPath(file.Folder, chosen), outcome);
    }
    return NotPlaced(hidden, start, outcome);
}

TItemOutcome TItemExecutor::Placed(const TJournalEntry& start, const QByteArray& dest, TItemOutcome outcome) {
    // Both placed and done are written, each with the destination.
    Log(start, "placed", {}, dest);
    Log(start, "done", {}, dest);
    outcome.NewPath = PathText(dest);
    return outcome;
}

TItemOutcome TItemExecutor::NotPlaced(TPrivateName& hidden, const TJournalEntry& start,
                                      TItemOutcome outcome) {
    // A still-succeeded outcome here means every attempt collided; other failures already went
    // through FailHidden, so the file is put back only in this case.
    if (outcome.Succeeded())
        outcome = FailHidden(hidden, start.Hidden, EEXIST, QStringLiteral("no free name"));
    Log(start, "failed", outcome.Reason);
    return outcome;
}

// Creates an empty file without journal lines or a private name. The target folder is created or
// opened, a free name chosen, and O_EXCL makes the create fail rather than open a file that
// appeared meanwhile.
TItemOutcome TItemExecutor::NewItem(const TActionItem& item) {
    const QByteArray target = EncodeFileName(item.DestFolder);
    TUniqueFd targetDir = FSettings.AutoCreateDirectories ? platform::MakeFoldersNoFollow(target)
                                                          : platform::OpenFolderNoFollow(target);
    if (!targetDir.valid()) {
        const int error = errno;
        return Fail(error, SystemText(error));
    }
    QByteArray chosen;
    const int error =
        FreeName(targetDir.get(), EncodeFileName(item.NewName), FSettings.RenameOnCollision, chosen);
    if (error != 0)
        return Fail(error,
                    error == EEXIST ? QStringLiteral("a file with this name exists") : SystemText(error));
    TUniqueFd created(::openat(targetDir.get(), chosen.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!created.valid()) {
        const int openError = errno;
        return Fail(openError, SystemText(openError));
    }
    TItemOutcome outcome;
    outcome.NewPath = PathText(JoinPath(target, chosen));
    return outcome;
}

} // namespace kestrix::actions
