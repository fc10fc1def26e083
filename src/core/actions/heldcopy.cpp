/*
 * Opens a kept copy through a descriptor of its folder and checks it again before the act. Open
 * records the file's stat, and StillThere compares a fresh fstat of the descriptor, and a fresh
 * look-up of the name, against that record.
 */
#include "core/actions/heldcopy.h"

#include "core/platform/filenames.h"
#include "core/platform/safefs.h"

#include <fcntl.h>

namespace kestrix::actions {

bool THeldCopy::Open(const TKeptCopy& kept) {
    const auto [folder, name] = platform::SplitPath(EncodeFileName(kept.Path));
    FName = name;
    FDir = kept.FolderIno != 0 ? platform::OpenFolderAs(folder, kept.FolderDev, kept.FolderIno)
                               : platform::OpenFolderNoFollow(folder);
    if (!FDir.valid() || name.isEmpty())
        return false;
    FFd.reset(::openat(FDir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A link count of zero means the name was removed after openat found it, so the copy no longer
    // counts.
    return FFd.valid() && ::fstat(FFd.get(), &FSeen) == 0 && FSeen.st_nlink > 0 &&
           platform::MatchesStamp(FSeen, kept.Stamp);
}

bool THeldCopy::StillThere(bool linkedSince) const {
    struct stat now {
    }, named{};
    if (!FFd.valid() || ::fstat(FFd.get(), &now) != 0 || now.st_nlink == 0)
        return false;
    if (linkedSince ? !platform::SameInodeUnchanged(now, FSeen, false)
                    : !platform::SameInodeUnchanged(now, FSeen))
        return false;
    // The name is looked up again without following links, because the descriptor would still read
    // a file whose name now leads elsewhere.
    return ::fstatat(FDir.get(), FName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == now.st_dev && named.st_ino == now.st_ino;
}

} // namespace kestrix::actions
