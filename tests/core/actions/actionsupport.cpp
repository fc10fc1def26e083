/*
 * Implements the file helpers and mount fixtures that the action tests share. StampOf, ReadAll and
 * IsGone use lstat, so a symbolic link is judged as itself and not followed. Both mount classes
 * first enter a private mount namespace through EnterPrivateMounts. When that step or their own
 * mount is refused, they keep a skip reason instead of failing, so a test can check Ok and skip.
 * Each destructor unmounts only what its constructor mounted.
 */
#include "core/actions/actionsupport.h"

#include "core/platform/filenames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace kestrix::test {

namespace {

// The first call moves the calling thread (and the threads and processes it starts later) into
// a private mount namespace whose mounts do not propagate back.
QString EnterPrivateMounts() {
    // The static initializer runs once, so later calls return the first outcome without trying
    // again; an empty string means success.
    static const QString result = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no private mount namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Making every mount under / private, recursively, keeps mounts made here from propagating
        // out of this namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    return result;
}

} // namespace

platform::TFileStamp StampOf(const QString& path) {
    struct stat st {};
    // A path that lstat cannot reach yields a default stamp.
    if (::lstat(EncodeFileName(path).constData(), &st) != 0)
        return {};
    return platform::StampOf(st);
}

QByteArray ReadAll(const QString& path) {
    struct stat st {};
    if (::lstat(EncodeFileName(path).constData(), &st) != 0)
        return QByteArray("<missing>");
    // The type is checked before opening, so a symlink, device or FIFO is named instead of read,
    // and a FIFO cannot block the read.
    if (S_ISLNK(st.st_mode))
        return QByteArray("<symlink>");
    if (!S_ISREG(st.st_mode))
        return QByteArray("<special>");
    QFile f;
    // O_NOFOLLOW refuses a symlink found at the path at open time; QFile takes the descriptor and
    // closes it.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<unreadable>");
    return f.readAll();
}

bool IsGone(const QString& path) {
    struct stat st {};
    // Only ENOENT counts as gone; any other lstat failure, such as EACCES, reports false.
    return ::lstat(EncodeFileName(path).constData(), &st) != 0 && errno == ENOENT;
}

actions::TActionItem SeenItem(actions::TOperation op, const QString& source, const QString& destFolder,
                              const QString& newName) {
    actions::TActionItem item;
    item.Operation = op;
    item.Source = source;
    item.DestFolder = destFolder;
    item.NewName = newName;
    // The stamp is taken from the file now, as if the search had just seen it.
    item.Expected = StampOf(source);
    return item;
}

TScratchMount::TScratchMount(const char* options, unsigned long flags, const char* type) {
    FSkip = EnterPrivateMounts();
    if (!FSkip.isEmpty())
        return;
    // On failure the reason with strerror is kept and FMounted stays false, so the destructor
    // unmounts nothing.
    if (::mount("kestrix-test", EncodeFileName(FDir.path()).constData(), type, flags, options) != 0) {
        FSkip = QStringLiteral("cannot mount a %1: %2")
                    .arg(QString::fromLatin1(type), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    FMounted = true;
}

TScratchMount::~TScratchMount() {
    // MNT_DETACH takes the mount off even while it is busy; FDir is destroyed after this body, so
    // the folder is removed once unmounted.
    if (FMounted)
        ::umount2(EncodeFileName(FDir.path()).constData(), MNT_DETACH);
}

TBindMount::TBindMount(const QString& source) {
    FSkip = EnterPrivateMounts();
    if (!FSkip.isEmpty())
        return;
    if (::mount(EncodeFileName(source).constData(), EncodeFileName(FDir.path()).constData(), nullptr, MS_BIND,
                nullptr) != 0) {
        FSkip = QStringLiteral("cannot bind-mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    FMounted = true;
}

TBindMount::~TBindMount() {
    if (FMounted)
        ::umount2(EncodeFileName(FDir.path()).constData(), MNT_DETACH);
}

QString TBindMount::path(const QString& relative) const {
    // An empty relative path gives the mount folder itself, with no trailing slash.
    return relative.isEmpty() ? FDir.path() : FDir.path() + u'/' + relative;
}

QString TScratchMount::path(const QString& relative) const {
    return relative.isEmpty() ? FDir.path() : FDir.path() + u'/' + relative;
}

} // namespace kestrix::test
