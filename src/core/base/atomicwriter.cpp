#include "core/base/atomicwriter.h"

#include "core/platform/filenames.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QFileInfo>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool WrittenInPlace(mode_t mode) {
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const QString& path, qsizetype bufferSize)
    : FPath(path), FTarget(EncodeFileName(QFileInfo(path).absoluteFilePath())), FBufferSize(bufferSize) {
    struct stat st {};
    if (::lstat(FTarget.constData(), &st) != 0) {
        if (errno == ENOENT)
            OpenTemporary();
        else
            Fail(u"cannot write "_s + path, errno);
    } else if (S_ISREG(st.st_mode)) {
        FReplaces = true;
        FTargetDev = st.st_dev;
        FTargetIno = st.st_ino;
        OpenTemporary();
    } else if (WrittenInPlace(st.st_mode)) {
        OpenInPlace(st, false);
    } else if (S_ISLNK(st.st_mode)) {
        // The link stays; only what it leads to may be written, and only in place.
        struct stat target {};
        if (::stat(FTarget.constData(), &target) != 0)
            Fail(u"cannot write "_s + path + u" (a symbolic link)"_s, errno);
        else if (S_ISREG(target.st_mode) || WrittenInPlace(target.st_mode))
            OpenInPlace(target, S_ISREG(target.st_mode));
        else
            Refuse(u" is a symbolic link to something other than a regular file, a device or a pipe"_s);
    } else {
        Refuse(S_ISDIR(st.st_mode) ? u" is a folder"_s
                                   : u" is not a regular file, a character device or a pipe"_s);
    }
    if (!Failed())
        FBuffer.reserve(FBufferSize);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    Discard();
}

void TAtomicFileWriter::OpenTemporary() {
    const QFileInfo info(FPath);
    FTempName = EncodeFileName(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    if (FFd < 0) {
        FTempName.clear();
        Fail(u"cannot create a temporary file beside "_s + FPath, errno);
        return;
    }
    if (::fchmod(FFd, S_IRUSR | S_IWUSR) != 0)
        Fail(u"cannot write "_s + FPath, errno);
}

// Opens what `seen` describes, through the path as given (a link is followed here and only here),
// and keeps it only when it is still that file. A FIFO's open waits for a reader, as a shell's
// redirection does.
void TAtomicFileWriter::OpenInPlace(const struct stat& seen, bool truncate) {
    FInPlace = true;
    FFd = ::open(FTarget.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (FFd < 0) {
        Fail(u"cannot write "_s + FPath, errno);
        return;
    }
    struct stat opened {};
    if (::fstat(FFd, &opened) != 0) {
        Fail(u"cannot write "_s + FPath, errno);
        return;
    }
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        (opened.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
        Refuse(u" was replaced while it was opened"_s);
        return;
    }
    if (truncate && ::ftruncate(FFd, 0) != 0)
        Fail(u"cannot write "_s + FPath, errno);
}

void TAtomicFileWriter::Write(QByteArrayView bytes) {
    if (Failed())
        return;
    FBuffer.append(bytes);
    if (FBuffer.size() >= FBufferSize)
        Flush();
}

void TAtomicFileWriter::Flush() {
    const char* data = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0 && !Failed()) {
        const ssize_t n = ::write(FFd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(u"cannot write "_s + FPath, n < 0 ? errno : EIO);
            break;
        }
        data += n;
        left -= n;
    }
    FBuffer.resize(0); // keeps the capacity
}

bool TAtomicFileWriter::Commit() {
    if (!Failed())
        Flush();
    struct stat st {};
    const bool regular = !Failed() && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode);
    // A device or a pipe has nothing to sync (fsync fails with EINVAL there).
    if (regular && ::fsync(FFd) != 0)
        Fail(u"cannot write "_s + FPath, errno);
    if (FFd >= 0) {
        const int closed = ::close(FFd);
        const int closeErrno = errno;
        FFd = -1;
        if (closed != 0 && !Failed())
            Fail(u"cannot write "_s + FPath, closeErrno);
    }
    if (!Failed() && !FInPlace)
        Rename();
    if (Failed()) {
        Discard();
        return false;
    }
    FTempName.clear();
    return true;
}

// Replaces only the regular file seen at the start, or takes a name that is still free: a device,
// a FIFO or a link put there meanwhile is not replaced. (Between this check and the rename a
// second program could still swap the entry; only a program that may write the folder can.)
bool TAtomicFileWriter::Rename() {
    if (!FReplaces) {
        const int error = platform::RenameNoReplace(AT_FDCWD, FTempName, AT_FDCWD, FTarget);
        if (error != 0)
            Fail(u"cannot create "_s + FPath, error);
        return error == 0;
    }
    struct stat now {};
    if (::lstat(FTarget.constData(), &now) != 0) {
        Fail(u"cannot replace "_s + FPath, errno);
        return false;
    }
    if (!S_ISREG(now.st_mode) || now.st_dev != FTargetDev || now.st_ino != FTargetIno) {
        Refuse(u" was replaced by another file while the output was written"_s);
        return false;
    }
    if (std::rename(FTempName.constData(), FTarget.constData()) != 0) {
        Fail(u"cannot replace "_s + FPath, errno);
        return false;
    }
    return true;
}

void TAtomicFileWriter::Fail(const QString& what, int error) {
    if (FError.isEmpty())
        FError = what + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

void TAtomicFileWriter::Refuse(const QString& why) {
    if (FError.isEmpty())
        FError = FPath + why + u"; only a regular file is replaced, and a device or a pipe written to"_s;
}

void TAtomicFileWriter::Discard() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTempName.isEmpty()) {
        ::unlink(FTempName.constData());
        FTempName.clear();
    }
}

} // namespace kestrix
