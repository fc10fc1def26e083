/*
 * Builds test file trees inside a QTemporaryDir that is removed along with the object. Each helper
 * resolves relative names through path() and throws std::runtime_error when its system call fails,
 * so broken setup stops the test instead of producing misleading results. ReadFifo drains a FIFO
 * through a non-blocking descriptor and poll, ending on end of file, on a read error or after
 * `timeoutMs` without data.
 */
#include "support/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace kestrix::test {

TempTree::TempTree() {
    // Throwing means no TempTree exists without a usable folder.
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

// An empty name gives the root without a trailing slash, while "a/b" gives "<root>/a/b".
QString TempTree::path(const QString& relative) const {
    return relative.isEmpty() ? FDir.path() : FDir.path() + u'/' + relative;
}

QString TempTree::mkdir(const QString& relative) const {
    const QString p = path(relative);
    if (!QDir().mkpath(p))
        throw std::runtime_error("mkdir failed");
    return p;
}

QString TempTree::write(const QString& relative, const QByteArray& content, std::time_t mtime) const {
    const QString p = path(relative);
    // The result of making the parent folders is not checked; if they are missing, the open below
    // fails and throws.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error("write failed");
    f.close();
    // An mtime of 0 keeps the time of the write; otherwise both access and modification times are
    // set to it.
    if (mtime != 0) {
        utimbuf times{mtime, mtime};
        if (::utime(QFile::encodeName(p).constData(), &times) != 0)
            throw std::runtime_error("utime failed");
    }
    return p;
}

QString TempTree::writeSized(const QString& relative, qint64 size, char fill) const {
    return write(relative, QByteArray(size, fill));
}

QString TempTree::symlink(const QString& target, const QString& relative) const {
    const QString p = path(relative);
    // `target` is stored as given, not passed through path(), so a relative target resolves
    // against the link's own folder.
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()) != 0)
        throw std::runtime_error("symlink failed");
    return p;
}

QString TempTree::hardlink(const QString& existing, const QString& relative) const {
    const QString p = path(relative);
    // Unlike symlink, `existing` is a name inside the tree.
    if (::link(QFile::encodeName(path(existing)).constData(), QFile::encodeName(p).constData()) != 0)
        throw std::runtime_error("link failed");
    return p;
}

QString TempTree::fifo(const QString& relative) const {
    const QString p = path(relative);
    if (::mkfifo(QFile::encodeName(p).constData(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    return p;
}

QByteArray ReadFifo(const QString& path, int timeoutMs) {
    // O_NONBLOCK lets the open succeed before any writer exists. On failure the marker text is
    // returned, so a comparison in the test fails visibly.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "<no open>";
    QByteArray got;
    char buffer[65536];
    for (;;) {
        // Linux reports a hang-up only once a writer has come and gone: until then poll waits.
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout (0) or a poll error other than EINTR ends the read, keeping what arrived so
        // far.
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    ::close(fd);
    return got;
}

} // namespace kestrix::test
