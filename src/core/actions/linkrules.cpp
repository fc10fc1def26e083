/*
 * Decides, without acting, whether an action item can replace its file by a hard link to a kept
 * copy or by a clone that shares its data, and gives the reason when it cannot. TShareProbe::Check
 * opens the item's file without following links and checks it against its expected stamp. It then
 * takes the first kept copy that opens, is another inode and is on the same device. For a link the
 * metadata differences decide; for a clone a per-device probe decides, cached in FCloneByDevice,
 * and a file with no unshared bytes left is refused.
 */
#include "core/actions/linkrules.h"

#include "core/actions/heldcopy.h"
#include "core/actions/itemsteps.h"
#include "core/platform/filenames.h"
#include "core/platform/safefs.h"
#include "core/platform/sharedata.h"

#include <cerrno>
#include <fcntl.h>

namespace kestrix::actions {

QStringList LinkDifferences(const struct stat& file, const struct stat& kept) {
    QStringList parts;
    if (file.st_uid != kept.st_uid)
        parts << QStringLiteral("owner");
    if (file.st_gid != kept.st_gid)
        parts << QStringLiteral("group");
    // 07777 keeps the permission bits with setuid, setgid and sticky and drops the file type bits.
    if ((file.st_mode & 07777) != (kept.st_mode & 07777))
        parts << QStringLiteral("mode");
    // Seconds and nanoseconds both count, so a copy whose time was rounded still differs.
    if (file.st_mtim.tv_sec != kept.st_mtim.tv_sec || file.st_mtim.tv_nsec != kept.st_mtim.tv_nsec)
        parts << QStringLiteral("modification time");
    // Its other names would keep the data the link was to free, and show the replaced file still.
    if (file.st_nlink > 1)
        parts << QStringLiteral("%1 links").arg(file.st_nlink);
    return parts;
}

QString LinkDifferencesText(const QStringList& differences) {
    return QStringLiteral("metadata differs from the kept copy (%1)")
        .arg(differences.join(QStringLiteral(", ")));
}

bool CannotShare(int error) {
    return error == EOPNOTSUPP || error == EINVAL || error == ENOTTY || error == EXDEV;
}

QString CannotCloneText(int error) {
    if (error == EOPNOTSUPP || error == EINVAL || error == ENOTTY)
        return QStringLiteral("the file system cannot share data between files");
    if (error == EXDEV)
        return OtherFileSystemText();
    return steps::SystemText(error);
}

QString AlreadySharedText() {
    return QStringLiteral("it already shares all its data with other files");
}

QString OtherFileSystemText() {
    return QStringLiteral("the kept copy is on another file system");
}

TShareCheck TShareProbe::Check(const TActionItem& item) {
    TShareCheck check;
    const QByteArray source = EncodeFileName(item.Source);
    const auto [folder, name] = platform::SplitPath(source);
    // With a folder identity from the plan, the folder must still be that inode; otherwise it is
    // opened without following links.
    TUniqueFd dir = item.FolderIno != 0 ? platform::OpenFolderAs(folder, item.FolderDev, item.FolderIno)
                                        : platform::OpenFolderNoFollow(folder);
    TUniqueFd own(dir.valid()
                      ? ::openat(dir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                      : -1);
    struct stat st {};
    if (!own.valid() || ::fstat(own.get(), &st) != 0) {
        check.Reason = steps::SystemText(errno);
        return check;
    }
    if (item.Expected && !platform::MatchesStamp(st, *item.Expected)) {
        check.Reason = steps::ChangedText();
        return check;
    }
    bool otherFileSystem = false;
    for (const TKeptCopy& kept : item.KeptCopies) {
        THeldCopy held;
        // A kept copy that cannot be opened, or that is the file itself, is passed over for the
        // next one.
        if (!held.Open(kept) || (held.Seen().st_dev == st.st_dev && held.Seen().st_ino == st.st_ino))
            continue;
        if (held.Seen().st_dev != st.st_dev) {
            otherFileSystem = true;
            continue;
        }
        // The first usable kept copy on the file's device decides the answer; later ones are not
        // tried.
        if (item.Operation == TOperation::opLinkItem) {
            const QStringList differences = LinkDifferences(st, held.Seen());
            check.Can = differences.isEmpty() || FForceMetadata;
            if (!check.Can)
                check.Reason = LinkDifferencesText(differences);
            return check;
        }
        // try_emplace inserts 0 only for a device not seen yet, so each device is probed once and
        // later items reuse its result.
        const auto [probed, fresh] = FCloneByDevice.try_emplace(st.st_dev, 0);
        if (fresh)
            probed->second = platform::DedupeProbe(held.Fd(), own.get());
        check.Can = probed->second == 0;
        if (!check.Can) {
            check.Reason = CannotCloneText(probed->second);
        } else if (st.st_size > 0 && platform::UnsharedBytes(own.get()) == 0) {
            // Every extent is shared already (an earlier clone, a snapshot): nothing would come back.
            check.Can = false;
            check.Reason = AlreadySharedText();
        }
        return check;
    }
    // Reached when no kept copy on the same device could be used; one met on another device gives
    // the more specific reason.
    check.Reason = otherFileSystem ? OtherFileSystemText() : steps::NoKeptCopyText();
    return check;
}

} // namespace kestrix::actions
