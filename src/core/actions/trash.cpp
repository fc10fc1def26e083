#include "actions/trash.h"

#include "platform/filenames.h"
#include "platform/safefs.h"
#include "platform/uniquefd.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace kestrix::actions {

using platform::SplitPath;

namespace {

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int MaxTrashNames = 100000;

struct TTrashDir {
    TUniqueFd Dir;
    QByteArray Path;
    QByteArray TopDir; // empty for the home trash (absolute Path keys)
};

// The highest folder of `folder`'s chain that is still on device `dev`: the mount's top folder.
QByteArray TopDirOf(const QByteArray& folder, dev_t dev) {
    QByteArray top = folder;
    while (top != "/") {
        const QByteArray parent = SplitPath(top).Folder;
        struct stat st {};
        if (::lstat(parent.constData(), &st) != 0 || st.st_dev != dev)
            break;
        top = parent;
    }
    return top;
}

// The device of a path, or of its nearest existing parent.
bool DeviceOfNearest(QByteArray path, dev_t& dev) {
    for (;;) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0) {
            dev = st.st_dev;
            return true;
        }
        if (path == "/" || path.isEmpty())
            return false;
        path = SplitPath(path).Folder;
    }
}

// mkdir -p on bytes; the user's own folders above the trash may be links (a moved home).
void MakePath(const QByteArray& path) {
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
    if (st.st_uid != uid) {
        errno = EPERM;
        return TUniqueFd();
    }
    return dir;
}

TTrashDir FindTrash(const QByteArray& folder, dev_t dev, const TTrashEnv& env) {
    dev_t homeDev = 0;
    if (!env.HomeTrash.isEmpty() && DeviceOfNearest(env.HomeTrash, homeDev) && homeDev == dev) {
        MakePath(env.HomeTrash);
        ::chmod(env.HomeTrash.constData(), 0700);
        TUniqueFd home(::open(env.HomeTrash.constData(), DirFlags));
        struct stat st {};
        if (home.valid() && ::fstat(home.get(), &st) == 0 && st.st_dev == dev)
            return {std::move(home), env.HomeTrash, QByteArray()};
    }
    const QByteArray top = TopDirOf(folder, dev);
    TUniqueFd topDir(platform::OpenFolderNoFollow(top));
    if (!topDir.valid())
        return {};
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(env.Uid));
    struct stat shared {};
    if (::fstatat(topDir.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        TUniqueFd sharedDir(::openat(topDir.get(), ".Trash", DirFlags));
        if (sharedDir.valid()) {
            TUniqueFd mine = OpenOwnFolder(sharedDir.get(), uid, env.Uid);
            if (mine.valid())
                return {std::move(mine), top + (top.endsWith('/') ? "" : "/") + ".Trash/" + uid, top};
        }
    }
    const QByteArray ownName = ".Trash-" + uid;
    TUniqueFd own = OpenOwnFolder(topDir.get(), ownName, env.Uid);
    if (!own.valid())
        return {};
    return {std::move(own), top + (top.endsWith('/') ? "" : "/") + ownName, top};
}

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
    return {EncodeFileName(data) + "/Trash", ::getuid()};
}

QByteArray EncodeTrashPath(const QByteArray& path) {
    return path.toPercentEncoding("/");
}

QByteArray DecodeTrashPath(const QByteArray& encoded) {
    return QByteArray::fromPercentEncoding(encoded);
}

TTrashResult MoveToTrash(int dir, const QByteArray& folder, const QByteArray& name, const struct stat& st,
                         const TTrashEnv& env, const std::function<void(const TTrashed&)>& beforeRename,
                         const QByteArray& entry) {
    const QByteArray& current = entry.isEmpty() ? name : entry;
    TTrashDir trash = FindTrash(folder, st.st_dev, env);
    if (!trash.Dir.valid())
        return Failure(EXDEV, QStringLiteral("its file system has no usable trash (%1)")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT))));
    TUniqueFd files = OpenOwnFolder(trash.Dir.get(), "files", env.Uid);
    TUniqueFd info = OpenOwnFolder(trash.Dir.get(), "info", env.Uid);
    struct stat filesSt {};
    if (!files.valid() || !info.valid() || ::fstat(files.get(), &filesSt) != 0)
        return Failure(errno, QStringLiteral("the trash folder cannot be used"));
    if (filesSt.st_dev != st.st_dev)
        return Failure(EXDEV, QStringLiteral("its file system has no usable trash"));

    const QByteArray full = (folder.endsWith('/') ? folder : folder + '/') + name;
    QByteArray keyPath = full;
    if (!trash.TopDir.isEmpty() && trash.TopDir != "/")
        keyPath = full.mid(trash.TopDir.size() + 1);
    else if (trash.TopDir == "/")
        keyPath = full.mid(1);
    const QByteArray content =
        "[Trash Info]\nPath=" + EncodeTrashPath(keyPath) + "\nDeletionDate=" + LocalTimeText() + "\n";

    for (int n = 1; n <= MaxTrashNames; ++n) {
        const QByteArray trashName = n == 1 ? name : platform::CollisionName(name, n);
        const QByteArray infoName = trashName + ".trashinfo";
        TUniqueFd infoFd(::openat(info.get(), infoName.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST)
                continue;
            return Failure(errno, QStringLiteral("the trash information cannot be written"));
        }
        if (platform::NameTaken(files.get(), trashName)) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            continue;
        }
        // Not synced per item: the journal (synced per batch) names every trashed file, so undo
        // finds it even if a power cut loses the information file.
        if (!WriteWhole(infoFd.get(), content)) {
            const int error = errno ? errno : EIO;
            ::unlinkat(info.get(), infoName.constData(), 0);
            return Failure(error, QStringLiteral("the trash information cannot be written"));
        }
        infoFd.reset();
        TTrashed place{trash.Path + "/info/" + infoName, trash.Path + "/files/" + trashName};
        if (beforeRename)
            beforeRename(place);
        const int error = platform::RenameNoReplace(dir, current, files.get(), trashName);
        if (error == EEXIST) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            continue;
        }
        if (error != 0) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            return Failure(error, QString::fromLocal8Bit(std::strerror(error)));
        }
        TTrashResult done;
        done.Place = place;
        return done;
    }
    return Failure(EEXIST, QStringLiteral("no free name in the trash"));
}

QByteArray TrashInfoOriginalPath(const QByteArray& infoPath) {
    TUniqueFd file(::open(infoPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QByteArray content(64 * 1024, '\0');
    const ssize_t got = ::read(file.get(), content.data(), static_cast<std::size_t>(content.size()));
    content.resize(got > 0 ? got : 0);
    for (const QByteArray& line : content.split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        const QByteArray path = DecodeTrashPath(line.mid(5).trimmed());
        if (path.startsWith('/'))
            return path;
        // A relative Path is relative to the folder that holds the trash folder.
        QByteArray trashDir = SplitPath(SplitPath(infoPath).Folder).Folder;
        QByteArray top = SplitPath(trashDir).Folder;
        if (SplitPath(top).Name == ".Trash")
            top = SplitPath(top).Folder;
        return (top.endsWith('/') ? top : top + '/') + path;
    }
    return {};
}

} // namespace kestrix::actions
