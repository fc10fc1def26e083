#include "core/actions/undoplaces.h"

#include "core/actions/trash.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix::actions::undo {

namespace {

// How many collision names ("name (n).ext") are searched for a file whose final name a crash
// kept out of the journal.
constexpr int MaxCollisionProbes = 100;

} // namespace

TPlace Open(const QByteArray& path, bool create) {
    const auto [folder, name] = platform::SplitPath(path);
    if (name.isEmpty())
        return {};
    return {create ? platform::MakeFoldersNoFollow(folder) : platform::OpenFolderNoFollow(folder), name};
}

bool StatAt(const TPlace& place, struct stat& st) {
    return place.Dir.valid() &&
           ::fstatat(place.Dir.get(), place.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsInode(const struct stat& st, std::uint64_t dev, std::uint64_t ino) {
    return ino != 0 && static_cast<std::uint64_t>(st.st_ino) == ino &&
           (dev == 0 || static_cast<std::uint64_t>(st.st_dev) == dev);
}

// The regular file at `path` when it is the inode (dev, ino).
bool IsFileOf(const QByteArray& path, std::uint64_t dev, std::uint64_t ino) {
    if (path.isEmpty())
        return false;
    const TPlace place = Open(path);
    struct stat st {};
    return StatAt(place, st) && S_ISREG(st.st_mode) && IsInode(st, dev, ino);
}

bool Exists(const QByteArray& path) {
    if (path.isEmpty())
        return false;
    const TPlace place = Open(path);
    return place.Dir.valid() && platform::NameTaken(place.Dir.get(), place.Name);
}

// Where the file (dev, ino) is now: one of the names the journal gave it, or, when a crash kept
// its final name out of the journal, a collision name of the wanted one.
std::optional<QByteArray> FindByInode(const std::vector<QByteArray>& names, const QByteArray& wanted,
                                      std::uint64_t dev, std::uint64_t ino) {
    for (const QByteArray& name : names)
        if (IsFileOf(name, dev, ino))
            return name;
    if (wanted.isEmpty())
        return std::nullopt;
    if (IsFileOf(wanted, dev, ino))
        return wanted;
    const auto [folder, name] = platform::SplitPath(wanted);
    const TUniqueFd dir = platform::OpenFolderNoFollow(folder);
    for (int n = 2; dir.valid() && n <= MaxCollisionProbes + 1; ++n) {
        const QByteArray candidate = platform::CollisionName(name, n);
        struct stat st {};
        if (::fstatat(dir.get(), candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                break; // collision names are taken in order
            continue;
        }
        if (S_ISREG(st.st_mode) && IsInode(st, dev, ino))
            return JoinPath(folder, candidate);
    }
    return std::nullopt;
}

// Removes the file at `path` only while it is the inode (dev, ino): it first takes a private name,
// is checked there, and goes back when it is another file.
int RemoveOwn(const QByteArray& path, std::uint64_t dev, std::uint64_t ino) {
    const TPlace place = Open(path);
    struct stat st {};
    if (!StatAt(place, st))
        return errno;
    if (!S_ISREG(st.st_mode) || !IsInode(st, dev, ino))
        return EEXIST;
    const QByteArray hidden = ".kestrix-undo-" + QByteArray::number(::getpid()) + ".gone";
    if (const int error = platform::RenameNoReplace(place.Dir.get(), place.Name, place.Dir.get(), hidden))
        return error;
    if (::fstatat(place.Dir.get(), hidden.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsInode(st, dev, ino)) {
        const int back = platform::RenameNoReplace(place.Dir.get(), hidden, place.Dir.get(), place.Name);
        return back != 0 ? back : EEXIST;
    }
    return ::unlinkat(place.Dir.get(), hidden.constData(), 0) == 0 ? 0 : errno;
}

bool InfoIsOurs(const TItemState& s) {
    QByteArray named;
    return ReadTrashInfoPath(s.TrashInfo, named) && (named.isEmpty() || named == s.Source);
}

bool RemoveOrphanInfo(const TItemState& s) {
    if (s.Operation != u"trash" || s.TrashInfo.isEmpty() || Exists(s.Placed) || !InfoIsOurs(s))
        return false;
    const TPlace info = Open(s.TrashInfo);
    return info.Dir.valid() && ::unlinkat(info.Dir.get(), info.Name.constData(), 0) == 0;
}

} // namespace kestrix::actions::undo
