/*
 * Replaces a file's content atomically: the bytes go to a private temporary file beside the
 * target, are synced, and that file is renamed over the target, so a reader sees either the old
 * file or the new one whole. Every failure removes the temporary file and fills `error` with the
 * step and the system's reason.
 */
#include "app/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool Fail(QString* error, const QString& what) {
    // Reads errno at call time, which is why the callers put it back after close or unlink.
    if (error)
        *error = what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool WriteAll(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& content, QString* error,
                         RenameFunction renameStep) {
    const QFileInfo info(path);
    // mkostemp fills the trailing XXXXXX in place; the same folder keeps the final rename on one
    // file system.
    QByteArray tempName = QFile::encodeName(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, u"cannot create a temporary file beside "_s + path);

    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    // close may change errno; the failed step's errno is kept unless close is what failed.
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok)
        ok = false;
    else
        errno = savedErrno;
    if (!ok) {
        const int writeErrno = errno;
        ::unlink(tempName.constData());
        errno = writeErrno;
        return Fail(error, u"cannot write "_s + path);
    }

    // A caller-given rename step is used instead of std::rename when set.
    const RenameFunction rename = renameStep ? renameStep : &std::rename;
    if (rename(tempName.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const int renameErrno = errno;
        ::unlink(tempName.constData());
        errno = renameErrno;
        return Fail(error, u"cannot replace "_s + path);
    }
    return true;
}

} // namespace kestrix
