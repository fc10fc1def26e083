#include "core/actions/actionlock.h"

#include "core/platform/filenames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFileInfo>
#include <sys/file.h>
#include <unistd.h>

namespace kestrix::actions {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// "pid program\n" as the holder wrote it; an empty or torn text gives an unknown holder.
TLockHolder ReadHolder(int fd) {
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    TLockHolder holder;
    if (n <= 0)
        return holder;
    const QString text = QString::fromUtf8(buffer, n).trimmed();
    const qsizetype blank = text.indexOf(u' ');
    bool ok = false;
    const qint64 pid = text.left(blank).toLongLong(&ok);
    if (!ok || pid <= 0 || blank < 0)
        return holder;
    holder.Pid = pid;
    holder.Program = text.mid(blank + 1);
    return holder;
}

} // namespace

TActionLock::TActionLock(QString path) : FPath(std::move(path)) {
}

TActionLock::~TActionLock() {
    Release();
}

TActionLock::TState TActionLock::TryAcquire() {
    if (FState == TState::Held)
        return FState;
    FHolder = {};
    FError.clear();
    if (!FFd.valid()) {
        const QString folder = QFileInfo(FPath).absolutePath();
        if (!QDir().mkpath(folder)) {
            FError = QStringLiteral("Cannot create the folder \"%1\" for the action lock.").arg(folder);
            return FState = TState::Failed;
        }
        FFd.reset(::open(EncodeFileName(FPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!FFd.valid()) {
            FError = QStringLiteral("Cannot open the action lock \"%1\": %2").arg(FPath, SystemText(errno));
            return FState = TState::Failed;
        }
    }
    int result;
    do
        result = ::flock(FFd.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            FHolder = ReadHolder(FFd.get());
            return FState = TState::Busy;
        }
        FError = QStringLiteral("Cannot lock \"%1\": %2").arg(FPath, SystemText(errno));
        return FState = TState::Failed;
    }
    // Who holds it, for the message of a second action. The lock holds without this text.
    const QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + ' ' +
                            QByteArray(program_invocation_short_name) + '\n';
    if (::ftruncate(FFd.get(), 0) != 0 ||
        ::pwrite(FFd.get(), text.constData(), static_cast<std::size_t>(text.size()), 0) != text.size()) {
        const int error = errno;
        FFd.reset();
        FError = QStringLiteral("Cannot write the action lock \"%1\": %2").arg(FPath, SystemText(error));
        return FState = TState::Failed;
    }
    return FState = TState::Held;
}

void TActionLock::Release() {
    // Closing the only descriptor of the open file ends the flock. The text stays: only a
    // process that finds the lock held reads it, and every holder writes its own first.
    FFd.reset();
    FState = TState::Free;
}

QString ActionLockPath(const QString& journalPath) {
    return QFileInfo(journalPath).absolutePath() + QStringLiteral("/action.lock");
}

QString HolderText(const TLockHolder& holder) {
    if (holder.Pid <= 0)
        return QStringLiteral("another process");
    return QStringLiteral("%1, process %2").arg(holder.Program).arg(holder.Pid);
}

} // namespace kestrix::actions
