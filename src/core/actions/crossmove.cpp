#include "core/actions/itemexecutor.h"
#include "core/actions/itemsteps.h"
#include "core/actions/pausepoint.h"
#include "core/actions/privatename.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::actions {

using kestrix::TUniqueFd;
using namespace steps;

// Across file systems (and for a copy): a verified copy under a temporary name in the target,
// journaled with its inode as soon as it exists, keeps the metadata as mv does and is on disk
// with the target folder before it takes its name; only then is the source taken out of reach
// and removed. Whatever the move made goes again by its inode, never by its name alone.
TItemOutcome TItemExecutor::MoveAcross(TChecked& file, int targetDir, const QByteArray& target,
                                       const QByteArray& wanted, bool keepSource) {
    TUniqueFd src(
        ::openat(file.Dir.get(), file.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat srcSt {};
    if (!src.valid() || ::fstat(src.get(), &srcSt) != 0) {
        const int error = errno;
        return Fail(error, SystemText(error));
    }
    if (!platform::SameInodeUnchanged(srcSt, file.St))
        return Fail(ErrChangedSinceSearch, ChangedText());

    const QByteArray temp = ".kestrix-" + FActionId.toLatin1() + '-' + QByteArray::number(FItem) + ".tmp";
    TPrivateName hidden(file.Dir.get(), file.Name, PrivateName(FActionId, FItem));
    TJournalEntry start = Entry("start", keepSource ? "copy" : "move", file);
    start.Dest = JoinPath(target, wanted);
    start.Temp = JoinPath(target, temp);
    if (!keepSource)
        start.Hidden = JoinPath(file.Folder, hidden.Hidden());
    Log(start);

    struct stat made {};
    TItemOutcome outcome;
    platform::TCopyOptions options;
    options.Abort = FSettings.Abort;
    options.Warnings = &outcome.Warnings;
    options.OnCreated = [&](const struct stat& created) {
        made = created;
        TJournalEntry entry = start;
        entry.Event = QStringLiteral("created");
        entry.Time.clear();
        entry.CreatedDev = static_cast<std::uint64_t>(created.st_dev);
        entry.CreatedIno = static_cast<std::uint64_t>(created.st_ino);
        Log(std::move(entry));
        PausePoint("created");
    };
    int error = platform::CopyVerified(src.get(), srcSt, targetDir, temp, options);
    if (error != 0) {
        outcome = error == ECANCELED ? Fail(ErrInterrupted, QStringLiteral("interrupted"))
                  : error == EIO     ? Fail(EIO, QStringLiteral("the copy differs from the original"))
                                     : Fail(error, SystemText(error));
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    // What the action made goes again by its inode, never by its name alone.
    const auto removeMade = [&](const QByteArray& name) {
        platform::UnlinkIfSame(targetDir, name, made.st_dev, made.st_ino);
    };
    QByteArray chosen;
    for (int attempt = 0; attempt < MaxCollisionNames; ++attempt) {
        error = FreeName(targetDir, wanted, FSettings.RenameOnCollision, chosen);
        if (error == 0) {
            error = platform::RenameNoReplace(targetDir, temp, targetDir, chosen);
            if (error == EEXIST && FSettings.RenameOnCollision)
                continue;
        }
        break;
    }
    if (error != 0) {
        removeMade(temp);
        outcome =
            Fail(error, error == EEXIST ? QStringLiteral("a file with this name exists in the target folder")
                                        : SystemText(error));
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    // The copy and its name are on disk before the source may go.
    error = platform::SyncFolder(targetDir);
    if (error != 0) {
        removeMade(chosen);
        outcome = Fail(error, SystemText(error));
        Log(start, "failed", outcome.Reason);
        return outcome;
    }
    const QByteArray dest = JoinPath(target, chosen);
    Log(start, "placed", {}, dest);
    outcome.NewPath = PathText(dest);
    if (!keepSource) {
        const QStringList warnings = outcome.Warnings;
        outcome = HideAndRemove(file, hidden, start);
        if (!outcome.Succeeded()) {
            removeMade(chosen);
            Log(start, "failed", outcome.Reason);
            return outcome;
        }
        outcome.NewPath = PathText(dest);
        outcome.Warnings = warnings;
        if (const int synced = platform::SyncFolder(file.Dir.get()); synced != 0)
            outcome.Warnings
                << QStringLiteral("the removal of the source is not on disk yet: %1").arg(SystemText(synced));
    }
    Log(start, "done", {}, dest);
    return outcome;
}

} // namespace kestrix::actions
