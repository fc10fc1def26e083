/*
 * Moves a checked file aside under a private name in the same folder and back, comparing it each
 * time with the stat taken when it was verified. Take must come before RemoveVerified or PutBack;
 * FTaken tells whether the file is under the private name now.
 */
#include "core/actions/privatename.h"

#include "core/actions/actionitem.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <fcntl.h>

namespace kestrix::actions {

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

QByteArray PrivateName(const QString& actionId, int item) {
    // toLatin1 turns characters outside Latin-1 into '?'.
    return ".kestrix-" + actionId.toLatin1() + '-' + QByteArray::number(item) + ".hide";
}

TPrivateName::TPrivateName(int dir, QByteArray name, QByteArray hidden)
    : FDir(dir), FName(std::move(name)), FHidden(std::move(hidden)) {
}

int TPrivateName::Take(const struct stat& verified) {
    struct stat now {};
    if (::fstatat(FDir, FName.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!platform::SameInodeUnchanged(now, verified))
        return ErrChangedSinceSearch;
    // Never replacing, so an entry already under the private name makes the rename fail instead of
    // being lost.
    const int error = platform::RenameNoReplace(FDir, FName, FDir, FHidden);
    FTaken = error == 0;
    return error;
}

bool TPrivateName::HoldsVerified(const struct stat& verified) const {
    struct stat now {};
    // ctime is not compared here, as the rename in Take has changed it.
    return ::fstatat(FDir, FHidden.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
           now.st_dev == verified.st_dev && now.st_ino == verified.st_ino &&
           now.st_size == verified.st_size && SameTime(now.st_mtim, verified.st_mtim);
}

int TPrivateName::RemoveVerified(const struct stat& verified) {
    if (!HoldsVerified(verified))
        return ErrChangedSinceSearch;
    if (::unlinkat(FDir, FHidden.constData(), 0) != 0)
        return errno;
    FTaken = false;
    return 0;
}

int TPrivateName::PutBack() {
    const int error = platform::RenameNoReplace(FDir, FHidden, FDir, FName);
    if (error == 0)
        FTaken = false;
    return error;
}

} // namespace kestrix::actions
