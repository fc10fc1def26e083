#include "core/actions/itemexecutor.h"
#include "core/actions/itemsteps.h"
#include "core/actions/privatename.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrix::actions {

using kestrix::TUniqueFd;
using namespace steps;

// On one file system the file is renamed into the target from its private name; a target on
// another file system, or another mount of the same one, takes the verified copy (crossmove.cpp).
TItemOutcome TItemExecutor::Move(const TActionItem& item, TChecked& file, bool keepSource) {
    const QByteArray target = EncodeFileName(item.DestFolder);
    TUniqueFd targetDir = FSettings.AutoCreateDirectories ? platform::MakeFoldersNoFollow(target)
                                                          : platform::OpenFolderNoFollow(target);
    struct stat targetSt {};
    if (!targetDir.valid() || ::fstat(targetDir.get(), &targetSt) != 0) {
        const int error = errno;
        return Fail(error, QStringLiteral("the target folder cannot be opened: %1").arg(SystemText(error)));
    }
    const QByteArray wanted = item.NewName.isEmpty() ? file.Name : EncodeFileName(item.NewName);
    if (keepSource || targetSt.st_dev != file.St.st_dev)
        return MoveAcross(file, targetDir.get(), target, wanted, keepSource);

    TPrivateName hidden(file.Dir.get(), file.Name, PrivateName(FActionId, FItem));
    TJournalEntry start = Entry("start", "move", file);
    start.Dest = JoinPath(target, wanted);
    start.Hidden = JoinPath(file.Folder, hidden.Hidden());
    Log(start);
    TItemOutcome outcome = Hide(file, hidden, start);
    for (int attempt = 0; outcome.Succeeded() && attempt < MaxCollisionNames; ++attempt) {
        QByteArray chosen;
        int error = FreeName(targetDir.get(), wanted, FSettings.RenameOnCollision, chosen);
        if (error == 0) {
            error = platform::RenameNoReplace(file.Dir.get(), hidden.Hidden(), targetDir.get(), chosen);
            if (error == EEXIST && FSettings.RenameOnCollision)
                continue;
        }
        if (error == EXDEV) {
            // Another mount of the same file system (a bind mount): rename cannot cross it, the
            // verified copy can. The file goes back to its name first; the copy's own start
            // record supersedes this one.
            if (hidden.PutBack() != 0) {
                outcome = FailHidden(hidden, start.Hidden, EXDEV, SystemText(EXDEV));
                break;
            }
            // The two renames changed its ctime; the rest was verified under the private name.
            struct stat now {};
            if (::fstatat(file.Dir.get(), file.Name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                now.st_dev != file.St.st_dev || now.st_ino != file.St.st_ino ||
                now.st_size != file.St.st_size || now.st_mtim.tv_sec != file.St.st_mtim.tv_sec ||
                now.st_mtim.tv_nsec != file.St.st_mtim.tv_nsec) {
                outcome = Fail(ErrChangedSinceSearch, ChangedText());
                break;
            }
            file.St = now;
            return MoveAcross(file, targetDir.get(), target, wanted, false);
        }
        if (error != 0) {
            outcome = FailHidden(hidden, start.Hidden, error,
                                 error == EEXIST
                                     ? QStringLiteral("a file with this name exists in the target folder")
                                     : SystemText(error));
            break;
        }
        return Placed(start, JoinPath(target, chosen), outcome);
    }
    return NotPlaced(hidden, start, outcome);
}

} // namespace kestrix::actions
