/*
 * Streams content into a temporary file beside the target through an in-memory buffer; Commit
 * syncs it and renames it over the target. Discard, also run by the destructor, closes and removes
 * the temporary file when no commit succeeded. The first failure is kept in FError and makes later
 * writes do nothing, so callers can write freely and check once at Commit.
 */
#include "app/atomicwriter.h"

#include "platform/filenames.h"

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

TAtomicFileWriter::TAtomicFileWriter(const QString& path, qsizetype bufferSize)
    : FPath(path), FBufferSize(bufferSize) {
    const QFileInfo info(path);
    FTempName = EncodeFileName(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    // The cleared name keeps Discard from unlinking a file that was never made.
    if (FFd < 0) {
        FTempName.clear();
        Fail(u"cannot create a temporary file beside "_s + path, errno);
        return;
    }
    if (::fchmod(FFd, S_IRUSR | S_IWUSR) != 0)
        Fail(u"cannot write "_s + path, errno);
    FBuffer.reserve(FBufferSize);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    Discard();
}

void TAtomicFileWriter::Write(QByteArrayView bytes) {
    if (Failed())
        return;
    FBuffer.append(bytes);
    // With a bufferSize of 4096, three 2000-byte writes reach 6000 bytes on the third and flush
    // all of them.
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
        // A write returning zero would loop forever, so it is failed with EIO.
        if (n <= 0) {
            Fail(u"cannot write "_s + FPath, n < 0 ? errno : EIO);
            break;
        }
        data += n;
        left -= n;
    }
    // The buffer is emptied even after a failure.
    FBuffer.resize(0); // keeps the capacity
}

bool TAtomicFileWriter::Commit() {
    if (!Failed())
        Flush();
    if (!Failed() && ::fsync(FFd) != 0)
        Fail(u"cannot write "_s + FPath, errno);
    // The descriptor is closed even after a failure, and -1 marks it closed for Discard.
    if (FFd >= 0) {
        const int closed = ::close(FFd);
        const int closeErrno = errno;
        FFd = -1;
        if (closed != 0 && !Failed())
            Fail(u"cannot write "_s + FPath, closeErrno);
    }
    if (!Failed() && std::rename(FTempName.constData(),
                                 EncodeFileName(QFileInfo(FPath).absoluteFilePath()).constData()) != 0)
        Fail(u"cannot replace "_s + FPath, errno);
    if (Failed()) {
        Discard();
        return false;
    }
    // Clearing the name keeps the destructor's Discard from unlinking the path after the rename.
    FTempName.clear();
    return true;
}

void TAtomicFileWriter::Fail(const QString& what, int error) {
    // Only the first failure is kept.
    if (FError.isEmpty())
        FError = what + u": "_s + QString::fromLocal8Bit(std::strerror(error));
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
