// Clone and link items of the executor (see itemexecutor.h).

#include "core/actions/itemexecutor.h"
#include "core/actions/itemsteps.h"
#include "core/actions/linkrules.h"
#include "core/actions/pausepoint.h"
#include "core/actions/privatename.h"
#include "core/platform/copymetadata.h"
#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"
#include "core/platform/sharedata.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix::actions {

using namespace steps;

namespace {

constexpr int ReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The entry under `name` is the inode `verified` with its size and modification time (a rename
// changed its change time).
bool Holds(int dir, const QByteArray& name, const struct stat& verified) {
    struct stat now {};
    return ::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
           platform::SameInodeUnchanged(now, verified, false);
}

} // namespace

TItemOutcome TItemExecutor::Share(const TActionItem& item, TChecked& file) {
    const bool link = item.Operation == TOperation::opLinkItem;
    TJournalEntry start = Entry("start", link ? "hardlink" : "clone", file);
    // A link compares the bytes itself; for a clone the kernel compares them under its locks.
    TItemOutcome kept = CheckKeptCopies(item, file, link, true);
    if (kept.Succeeded() && link && !FSettings.ForceMetadata) {
        const QStringList differences = LinkDifferences(file.St, file.Kept->Seen());
        if (!differences.isEmpty())
            kept = Fail(ErrMetadataDiffers, LinkDifferencesText(differences));
    }
    if (!kept.Succeeded()) {
        Log(start, "failed", kept.Reason);
        return kept;
    }
    PausePoint("checked");
    return link ? Link(file, start) : Clone(file, start);
}

TItemOutcome TItemExecutor::Clone(TChecked& file, const TJournalEntry& start) {
    Log(start);
    // The descriptor is the inode that was verified: the kernel shares the data of this inode,
    // whatever its name shows by then.
    TUniqueFd own(::openat(file.Dir.get(), file.Name.constData(), ReadFlags));
    struct stat ownSt {};
    const int openError = !own.valid() || ::fstat(own.get(), &ownSt) != 0 ? errno : 0;
    TItemOutcome outcome = openError == ENOENT ? Missing()
                           : openError != 0    ? Fail(openError, SystemText(openError))
                           : !platform::SameInodeUnchanged(ownSt, file.St)
                               ? Fail(ErrChangedSinceSearch, ChangedText())
                           : !file.Kept->StillThere() ? Fail(ErrNoUnchangedCopy, NoKeptCopyText())
                                                      : TItemOutcome();
    if (!outcome.Succeeded()) {
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    const std::int64_t before = platform::UnsharedBytes(own.get());
    const platform::TDedupeResult result = platform::DedupeWhole(file.Kept->Fd(), own.get(), ownSt.st_size);
    if (result.Differs)
        outcome = Fail(ErrDiffersFromKeptCopy, QStringLiteral("differs from the copy that is kept"));
    else if (result.Error != 0)
        outcome = Fail(CannotShare(result.Error) ? int(ErrCannotShare) : result.Error,
                       CannotCloneText(result.Error));
    if (!outcome.Succeeded()) {
        // Ranges shared before the difference stay shared: the bytes are the same there.
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    const std::int64_t after = platform::UnsharedBytes(own.get());
    if (before >= 0 && after >= 0 && before > after)
        outcome.Reclaimed = before - after;
    outcome.NewPath = PathText(file.Path);
    Log(start, "done");
    return outcome;
}

TItemOutcome TItemExecutor::Link(TChecked& file, TJournalEntry& start) {
    const int dir = file.Dir.get();
    const struct stat& keptSt = file.Kept->Seen();
    TUniqueFd own(::openat(dir, file.Name.constData(), ReadFlags));
    struct stat ownSt {};
    const int openError = !own.valid() || ::fstat(own.get(), &ownSt) != 0 ? errno : 0;
    if (openError != 0 || !platform::SameInodeUnchanged(ownSt, file.St)) {
        const TItemOutcome failed = openError == ENOENT ? Missing()
                                    : openError != 0    ? Fail(openError, SystemText(openError))
                                                        : Fail(ErrChangedSinceSearch, ChangedText());
        Log(start, "failed", failed.Reason);
        return failed;
    }
    // What undo gives a new copy of the data: the replaced file's owner, mode, times, attributes.
    TItemOutcome outcome;
    const platform::TSavedMetadata saved = platform::SaveMetadata(own.get(), ownSt, outcome.Warnings);
    const QByteArray temp = PrivateName(FActionId, FItem);
    start.Temp = JoinPath(file.Folder, temp);
    start.CreatedDev = static_cast<std::uint64_t>(keptSt.st_dev);
    start.CreatedIno = static_cast<std::uint64_t>(keptSt.st_ino);
    start.Meta = platform::EncodeMetadata(saved);
    Log(start);
    // Before the swap: the link made (if any) goes, by its inode.
    const auto fail = [&](int error, QString reason) {
        const int removed = platform::UnlinkIfSame(dir, temp, start.CreatedDev, start.CreatedIno);
        if (removed != 0 && removed != ENOENT && removed != ESTALE)
            reason += QStringLiteral("; a link to the kept copy stays as %1").arg(PathText(start.Temp));
        Log(start, "failed", reason);
        return Fail(error, reason);
    };
    if (!file.Kept->StillThere())
        return fail(ErrNoUnchangedCopy, NoKeptCopyText());
    // The held inode gets the name, not whatever the kept copy's name shows by now.
    if (const int error = platform::LinkOpenFile(file.Kept->Fd(), dir, temp); error != 0) {
        const QString reason = error == EXDEV ? OtherFileSystemText() : SystemText(error);
        Log(start, "failed", reason);
        return Fail(error, reason);
    }
    PausePoint("linked");
    if (!Holds(dir, temp, keptSt) || !file.Kept->StillThere(true))
        return fail(ErrNoUnchangedCopy, NoKeptCopyText());
    if (!Holds(dir, file.Name, file.St))
        return fail(ErrChangedSinceSearch, ChangedText());
    if (const int error = platform::ExchangeNames(dir, temp, dir, file.Name); error != 0)
        return fail(error == ENOENT ? ErrChangedSinceSearch : error,
                    error == ENOENT ? ChangedText() : SystemText(error));
    Log(start, "swapped");
    PausePoint("swapped");
    // A file saved over the name between the check and the swap is what the private name holds
    // now: it goes back to its name.
    if (!Holds(dir, temp, file.St)) {
        const int back = platform::ExchangeNames(dir, temp, dir, file.Name);
        QString reason = ChangedText();
        if (back != 0)
            reason += QStringLiteral("; the file that took its name stays as %1 (%2)")
                          .arg(PathText(start.Temp), SystemText(back));
        else if (platform::UnlinkIfSame(dir, temp, start.CreatedDev, start.CreatedIno) != 0)
            reason += QStringLiteral("; a link to the kept copy stays as %1").arg(PathText(start.Temp));
        Log(start, "failed", reason);
        return Fail(ErrChangedSinceSearch, reason);
    }
    // Its blocks are free once its last name goes. The descriptor is closed first: ext4 makes the
    // last close of an unlinked, open file two more journaled steps (its orphan list).
    struct stat last {};
    const bool lastName = ::fstat(own.get(), &last) == 0 && last.st_nlink == 1;
    own.reset();
    if (const int error = platform::UnlinkIfSame(dir, temp, file.St.st_dev, file.St.st_ino); error != 0) {
        // Both names stay as they were before the item, or the reason says where the file is.
        const int back = platform::ExchangeNames(dir, temp, dir, file.Name);
        QString reason = SystemText(error);
        if (back != 0)
            reason +=
                QStringLiteral("; the file stays as %1 (%2)").arg(PathText(start.Temp), SystemText(back));
        else if (platform::UnlinkIfSame(dir, temp, start.CreatedDev, start.CreatedIno) != 0)
            reason += QStringLiteral("; a link to the kept copy stays as %1").arg(PathText(start.Temp));
        Log(start, "failed", reason);
        return Fail(error, reason);
    }
    if (lastName)
        outcome.Reclaimed = static_cast<std::int64_t>(last.st_blocks) * 512;
    // No folder is written to disk here: each step (link, swap, unlink) is whole on its own, so
    // after a power cut the names are as before or after some step, and undo settles either.
    outcome.NewPath = PathText(file.Path);
    Log(start, "done", {}, file.Path);
    return outcome;
}

} // namespace kestrix::actions
