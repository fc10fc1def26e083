/*
 * Moves files into the user's trash, made of an info and a files folder: the home trash when it is
 * on the file's mount, else a trash folder at the top of that mount. TTrashBin keeps one TPlace
 * per mount with open descriptors of both folders, found by PlaceFor and reused while they still
 * belong to the user. Put writes and syncs a .trashinfo file claimed with O_EXCL before renaming
 * the file in without replacing. Sync, also run by the destructor, flushes each files folder that
 * took a file.
 */
#include "core/actions/trash.h"

#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"
#include "core/platform/safefs.h"
#include "core/platform/uniquefd.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrix::actions {

using platform::SplitPath;

namespace {

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Upper bound on the numbered names Put tries for one file before it gives up with EEXIST.
constexpr int MaxTrashNames = 100000;

struct TTrashDir {
    TUniqueFd Dir;
    QByteArray Path;
    QByteArray TopDir; // empty for the home trash (absolute Path keys)
};

// Which mount a file is on: the mount id where the kernel gives one (a bind mount of the same
// file system has its own), else the device.
struct TMount {
    std::uint64_t Dev = 0;
    std::uint64_t Id = 0; // 0: unknown
    // An unknown id on either side matches any id, so only the devices are compared; this is
    // looser than the exact comparison PlaceFor makes.
    bool operator==(const TMount& other) const {
        return Dev == other.Dev && (Id == 0 || other.Id == 0 || Id == other.Id);
    }
};

bool MountOf(int dir, const char* path, TMount& mount) {
    struct statx stx {};
    // An empty path means the descriptor itself (AT_EMPTY_PATH); links are never followed.
    if (::statx(dir, path, AT_SYMLINK_NOFOLLOW | (*path ? 0 : AT_EMPTY_PATH), STATX_MNT_ID, &stx) != 0)
        return false;
    mount.Dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    // The kernel may leave STATX_MNT_ID out of the mask; the id then stays 0, unknown.
    mount.Id = (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
    return true;
}

// The highest folder of `folder`'s chain that is still on `mount`: the mount's top folder.
QByteArray TopDirOf(const QByteArray& folder, const TMount& mount) {
    QByteArray top = folder;
    // Climbs while the parent is still on the same mount: "/mnt/disk/a/b" with a mount at
    // "/mnt/disk" stops there when "/mnt" is on another mount. A parent that cannot be examined
    // also stops the climb.
    while (top != "/") {
        const QByteArray parent = SplitPath(top).Folder;
        TMount above;
        if (!MountOf(AT_FDCWD, parent.constData(), above) || !(above == mount))
            break;
        top = parent;
    }
    return top;
}

// The mount of a path, or of its nearest existing parent.
bool MountOfNearest(QByteArray path, TMount& mount) {
    for (;;) {
        if (MountOf(AT_FDCWD, path.constData(), mount))
            return true;
        if (path == "/" || path.isEmpty())
            return false;
        path = SplitPath(path).Folder;
    }
}

// mkdir -p on bytes; the user's own folders above the trash may be links (a moved home).
void MakePath(const QByteArray& path) {
    // Starts after the leading slash, so "/a/b" makes "/a" then "/a/b"; mkdir's errors are ignored
    // and the caller finds out by opening the result.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        ::mkdir(part.constData(), 0700);
        if (slash < 0)
            return;
    }
}

// Opens (making it when missing, mode 0700) a subfolder that must be a real folder of ours.
TUniqueFd OpenOwnFolder(int parent, const QByteArray& name, uid_t uid) {
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
        return TUniqueFd();
    TUniqueFd dir(::openat(parent, name.constData(), DirFlags));
    struct stat st {};
    if (!dir.valid() || ::fstat(dir.get(), &st) != 0)
        return TUniqueFd();
    // A folder that belongs to another user is refused with EPERM, even one that already existed.
    if (st.st_uid != uid) {
        errno = EPERM;
        return TUniqueFd();
    }
    return dir;
}

TTrashDir FindTrash(const QByteArray& folder, const TMount& mount, const TTrashEnv& env) {
    TMount home;
    // The home trash serves only when it, or its nearest existing parent, is on the file's mount.
    if (!env.HomeTrash.isEmpty() && MountOfNearest(env.HomeTrash, home) && home == mount) {
        MakePath(env.HomeTrash);
        ::chmod(env.HomeTrash.constData(), 0700);
        TUniqueFd dir(::open(env.HomeTrash.constData(), DirFlags));
        // The mount is checked again on the opened folder, since before it was made the check
        // could only look at a parent.
        if (dir.valid() && MountOf(dir.get(), "", home) && home == mount)
            return {std::move(dir), env.HomeTrash, QByteArray()};
    }
    // Otherwise the trash is at the top folder of the file's mount: a per-user folder in a sticky
    // ".Trash" first, then ".Trash-<uid>".
    const QByteArray top = TopDirOf(folder, mount);
    TUniqueFd topDir(platform::OpenFolderNoFollow(top));
    if (!topDir.valid())
        return {};
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(env.Uid));
    struct stat shared {};
    // A shared .Trash counts only when it is a real folder, not a link, with the sticky bit set.
    if (::fstatat(topDir.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        TUniqueFd sharedDir(::openat(topDir.get(), ".Trash", DirFlags));
        if (sharedDir.valid()) {
            TUniqueFd mine = OpenOwnFolder(sharedDir.get(), uid, env.Uid);
            // TopDir is set so that Put records paths relative to that top folder.
            if (mine.valid())
                return {std::move(mine), JoinPath(top, ".Trash/" + uid), top};
        }
    }
    const QByteArray ownName = ".Trash-" + uid;
    TUniqueFd own = OpenOwnFolder(topDir.get(), ownName, env.Uid);
    if (!own.valid())
        return {};
    return {std::move(own), JoinPath(top, ownName), top};
}

} // namespace

QString MakeHomeTrashFiles(const TTrashEnv& env, QString& error) {
    if (env.HomeTrash.isEmpty()) {
        error = QStringLiteral("the data folder is not known");
        return {};
    }
    // Returns the files folder path with a trailing slash, or an empty string with `error` set.
    MakePath(env.HomeTrash);
    TUniqueFd trash(::open(env.HomeTrash.constData(), DirFlags));
    if (!trash.valid()) {
        error = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(env.HomeTrash),
                                             QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    for (const char* name : {"info", "files"}) {
        if (!OpenOwnFolder(trash.get(), QByteArray(name), env.Uid).valid()) {
            error = QStringLiteral("%1/%2: %3")
                        .arg(QString::fromLocal8Bit(env.HomeTrash), QLatin1StringView(name),
                             QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    return QString::fromLocal8Bit(env.HomeTrash) + QStringLiteral("/files/");
}

namespace {

QByteArray LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return QByteArray(text);
}

bool WriteWhole(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

TTrashResult Failure(int error, const QString& reason) {
    TTrashResult result;
    result.Error = error;
    result.Reason = reason;
    return result;
}

} // namespace

TTrashEnv DefaultTrashEnv() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The generic data folder, resolved through links, with "/Trash" added; the uid decides which
    // trash folders count as the user's.
    return {RealHomeTrash(EncodeFileName(data)), ::getuid()};
}

QByteArray RealHomeTrash(const QByteArray& dataFolder) {
    QByteArray existing = dataFolder, rest = "/Trash";
    for (;;) {
        char resolved[PATH_MAX];
        // The deepest existing part of the path is resolved and the missing parts are put back
        // after it: with "/home/u" a link to "/data/u" and "share" missing from
        // "/home/u/.local/share", the result is "/data/u/.local/share/Trash".
        if (::realpath(existing.constData(), resolved) != nullptr) {
            const QByteArray real(resolved);
            return (real == "/" ? QByteArray() : real) + rest;
        }
        const platform::TSplitPath split = SplitPath(existing);
        if (split.Name.isEmpty() || split.Folder.isEmpty())
            return dataFolder + "/Trash";
        rest.prepend('/' + split.Name);
        existing = split.Folder;
    }
}

QByteArray TrashName(const QByteArray& name, int n) {
    // 245 bytes, so the name with ".trashinfo" added still fits a 255-byte name.
    constexpr qsizetype MaxName = 255 - 10; // room for ".trashinfo"
    const QByteArray whole = n == 1 ? name : platform::CollisionName(name, n);
    if (whole.size() <= MaxName)
        return whole;
    const qsizetype dot = name.lastIndexOf('.');
    // An extension is kept only when it starts after the first byte and is at most 32 bytes with
    // its dot, so ".bashrc" has none.
    const QByteArray ext = dot > 0 && name.size() - dot <= 32 ? name.mid(dot) : QByteArray();
    const QByteArray suffix = n == 1 ? QByteArray() : " (" + QByteArray::number(n) + ")";
    // A 300-byte name ending ".txt" with n = 2 gives cut = 245 - 4 - 4 = 237, and the result is
    // those 237 bytes, " (2)" and ".txt": 245 bytes in all.
    qsizetype cut = MaxName - ext.size() - suffix.size();
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut) + suffix + ext;
}

QByteArray EncodeTrashPath(const QByteArray& path) {
    return path.toPercentEncoding("/");
}

QByteArray DecodeTrashPath(const QByteArray& encoded) {
    return QByteArray::fromPercentEncoding(encoded);
}

struct TTrashBin::TPlace {
    TMount Mount; // of the files it takes
    TTrashDir Trash;
    TUniqueFd Files;
    TUniqueFd Info;
    bool Unsynced = false; // a file was renamed into Files since it was last written to disk
};

TTrashBin::TTrashBin(TTrashEnv env) : FEnv(std::move(env)) {
}

TTrashBin::~TTrashBin() {
    Sync();
}

TTrashBin::TTrashBin(TTrashBin&&) noexcept = default;
TTrashBin& TTrashBin::operator=(TTrashBin&&) noexcept = default;

namespace {

// A kept trash folder is still usable while it is linked and still the user's.
bool StillOurs(int dir, uid_t uid) {
    struct stat st {};
    // A link count of 0 means the folder was removed since it was opened; another owner means it
    // is no longer the user's.
    return ::fstat(dir, &st) == 0 && st.st_nlink > 0 && st.st_uid == uid;
}

} // namespace

TTrashBin::TPlace* TTrashBin::PlaceFor(int dir, const QByteArray& folder, const struct stat& st,
                                       TTrashResult& failure) {
    TMount mount;
    // When the mount cannot be read, only the device from `st` is used and the id stays unknown.
    if (!MountOf(dir, "", mount))
        mount.Dev = st.st_dev;
    for (auto it = FPlaces.begin(); it != FPlaces.end(); ++it) {
        TPlace& place = **it;
        // Device and id must both match exactly, so a place found for one bind mount is not reused
        // for another mount of the same file system.
        if (place.Mount.Dev != mount.Dev || place.Mount.Id != mount.Id)
            continue;
        if (StillOurs(place.Files.get(), FEnv.Uid) && StillOurs(place.Info.get(), FEnv.Uid))
            return &place;
        // A place whose folders were removed or changed owner is dropped; its pending files folder
        // is flushed first, and the trash is looked up again below.
        if (place.Unsynced)
            ::fsync(place.Files.get()); // what it took stays where it went; the trash is found again
        FPlaces.erase(it);
        break;
    }
    auto place = std::make_unique<TPlace>();
    place->Mount = mount;
    // Cleared first so that a failure which set no errno is reported as ENOENT.
    errno = 0;
    place->Trash = FindTrash(folder, mount, FEnv);
    if (!place->Trash.Dir.valid()) {
        failure = Failure(EXDEV, QStringLiteral("its file system has no usable trash (%1)")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT))));
        return nullptr;
    }
    place->Files = OpenOwnFolder(place->Trash.Dir.get(), "files", FEnv.Uid);
    place->Info = OpenOwnFolder(place->Trash.Dir.get(), "info", FEnv.Uid);
    if (!place->Files.valid() || !place->Info.valid()) {
        failure = Failure(errno, QStringLiteral("the trash folder cannot be used"));
        return nullptr;
    }
    FPlaces.push_back(std::move(place));
    return FPlaces.back().get();
}

int TTrashBin::Sync() {
    int first = 0;
    for (const std::unique_ptr<TPlace>& place : FPlaces) {
        if (!place->Unsynced)
            continue;
        place->Unsynced = false;
        if (::fsync(place->Files.get()) != 0 && first == 0)
            first = errno;
    }
    return first;
}

TTrashResult TTrashBin::Put(int dir, const QByteArray& folder, const QByteArray& name, const struct stat& st,
                            const std::function<void(const TTrashed&)>& beforeRename,
                            const QByteArray& entry) {
    // `entry` names the file in `dir` when it is there under another name, such as a private name;
    // `name` gives the trash name and the recorded path.
    const QByteArray& current = entry.isEmpty() ? name : entry;
    TTrashResult failure;
    TPlace* place = PlaceFor(dir, folder, st, failure);
    if (place == nullptr)
        return failure;
    const TTrashDir& trash = place->Trash;
    const int files = place->Files.get();
    const int info = place->Info.get();
    struct stat filesSt {};
    if (::fstat(files, &filesSt) != 0)
        return Failure(errno, QStringLiteral("the trash folder cannot be used"));
    // A rename cannot cross file systems, so the files folder must be on the file's device.
    if (filesSt.st_dev != st.st_dev)
        return Failure(EXDEV, QStringLiteral("its file system has no usable trash"));

    const QByteArray full = JoinPath(folder, name);
    // Paths are recorded relative to the trash's top folder, or absolute for the home trash: with
    // top "/mnt/disk", "/mnt/disk/a/f" is recorded as "a/f".
    QByteArray keyPath = full;
    if (!trash.TopDir.isEmpty() && trash.TopDir != "/")
        keyPath = full.mid(trash.TopDir.size() + 1);
    else if (trash.TopDir == "/")
        keyPath = full.mid(1);
    const QByteArray content =
        "[Trash Info]\nPath=" + EncodeTrashPath(keyPath) + "\nDeletionDate=" + LocalTimeText() + "\n";

    // For each candidate name the .trashinfo file is created with O_EXCL to claim it; a name taken
    // in info or in files moves on to the next n.
    for (int n = 1; n <= MaxTrashNames; ++n) {
        const QByteArray trashName = TrashName(name, n);
        const QByteArray infoName = trashName + ".trashinfo";
        TUniqueFd infoFd(
            ::openat(info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST)
                continue;
            return Failure(errno, QStringLiteral("the trash information cannot be written"));
        }
        if (platform::NameTaken(files, trashName)) {
            ::unlinkat(info, infoName.constData(), 0);
            continue;
        }
        // On disk, with its folder entry, before the file moves: after a power cut the trash
        // still knows where the file came from.
        if (!WriteWhole(infoFd.get(), content) || ::fsync(infoFd.get()) != 0 || ::fsync(info) != 0) {
            const int error = errno ? errno : EIO;
            ::unlinkat(info, infoName.constData(), 0);
            return Failure(error, QStringLiteral("the trash information cannot be written"));
        }
        infoFd.reset();
        TTrashed placed{trash.Path + "/info/" + infoName, trash.Path + "/files/" + trashName};
        // `beforeRename` hears the final paths while the file is still at its old place, so a
        // record of them can be made before it moves.
        if (beforeRename)
            beforeRename(placed);
        const int error = platform::RenameNoReplace(dir, current, files, trashName);
        // Another entry took the name after NameTaken looked; the info file is removed and the
        // next name is tried.
        if (error == EEXIST) {
            ::unlinkat(info, infoName.constData(), 0);
            continue;
        }
        if (error != 0) {
            ::unlinkat(info, infoName.constData(), 0);
            if (error == EXDEV)
                return Failure(EXDEV, QStringLiteral("its mount has no usable trash"));
            return Failure(error, QString::fromLocal8Bit(std::strerror(error)));
        }
        // The file is in the trash and the journal says where; the folder goes to disk with the
        // others of this batch step (Sync), before the item is reported.
        place->Unsynced = true;
        TTrashResult done;
        done.Place = placed;
        return done;
    }
    return Failure(EEXIST, QStringLiteral("no free name in the trash"));
}

QByteArray TrashInfoOriginalPath(const QByteArray& infoPath) {
    QByteArray path;
    ReadTrashInfoPath(infoPath, path);
    return path;
}

bool ReadTrashInfoPath(const QByteArray& infoPath, QByteArray& original) {
    original.clear();
    TUniqueFd file(::open(infoPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // At most 64 KiB in a single read; a failed read leaves the content empty, so no Path is
    // found.
    QByteArray content(64 * 1024, '\0');
    const ssize_t got = ::read(file.get(), content.data(), static_cast<std::size_t>(content.size()));
    content.resize(got > 0 ? got : 0);
    for (const QByteArray& line : content.split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        // The first Path line decides; its value is trimmed and percent-decoded.
        const QByteArray path = DecodeTrashPath(line.mid(5).trimmed());
        if (path.startsWith('/')) {
            original = path;
            return true;
        }
        // A relative Path is relative to the folder that holds the trash folder.
        QByteArray trashDir = SplitPath(SplitPath(infoPath).Folder).Folder;
        QByteArray top = SplitPath(trashDir).Folder;
        if (SplitPath(top).Name == ".Trash")
            top = SplitPath(top).Folder;
        original = JoinPath(top, path);
        return true;
    }
    // A readable file without a Path line returns true with `original` empty.
    return true;
}

} // namespace kestrix::actions
