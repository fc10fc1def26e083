#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype BufferSize = 1 << 16;

} // namespace

TOutput::TOutput(int fd, QString name) : FFd(fd), FName(std::move(name)) {
}

TOutput::~TOutput() {
    if (FFd >= 0)
        Close();
}

void TOutput::Write(QByteArrayView bytes) {
    if (FErrno != 0 || FFd < 0)
        return;
    if (FClosedAtStart && !bytes.isEmpty()) {
        FErrno = EBADF;
        return;
    }
    FBuffer += bytes;
    FWritten = true;
    if (FBuffer.size() >= BufferSize)
        Flush();
}

void TOutput::Line(const QString& text) {
    Write(text.toUtf8());
    Write("\n");
}

void TOutput::Flush() {
    qsizetype done = 0;
    while (FErrno == 0 && done < FBuffer.size()) {
        const ssize_t n =
            ::write(FFd, FBuffer.constData() + done, static_cast<size_t>(FBuffer.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            FErrno = n < 0 ? errno : EIO;
        else
            done += n;
    }
    FBuffer.resize(0); // keeps its room for the next pieces
}

std::optional<QString> TOutput::Close() {
    if (FFd < 0)
        return std::nullopt;
    Flush();
    // A file system may report a failed write only when the file is closed. A descriptor that
    // never got anything is left alone: closing a stdout that was closed from the start is no error.
    if (FWritten && ::close(FFd) != 0 && FErrno == 0 && errno != EINTR)
        FErrno = errno;
    FFd = -1;
    if (FErrno == 0)
        return std::nullopt;
    return u"Cannot write to %1: %2."_s.arg(FName, QString::fromLocal8Bit(std::strerror(FErrno)));
}

} // namespace kestrix::cli
