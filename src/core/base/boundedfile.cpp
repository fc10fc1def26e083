/*
 * Reads a file into memory, or passes it to a callback in 64 KiB chunks, and accepts only a
 * regular file no larger than a cap. Both public functions go through Stream. Stream opens without
 * blocking and checks the type and size of the opened descriptor. It then reads until end of file,
 * a read error, the cap being passed or the callback asking to stop, and each outcome becomes a
 * TFileRead status with a localized sentence.
 */
#include "core/base/boundedfile.h"

#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/platform/uniquefd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

TFileRead Failure(TFileRead::Status status, const QString& text) {
    TFileRead r;
    r.Result = status;
    r.Error = text;
    return r;
}

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The message with the reason of the current errno, taken before anything can change it.
QString WithReason(const char* constant, const QString& path) {
    const QString reason = Reason(errno);
    return FormatText(LocalText(constant), {path, reason});
}

// Whole mebibytes, rounded down: the settings cap 16 << 20 gives "16 MiB", and the list cap 4 <<
// 30 gives "4096 MiB".
QString MiB(std::int64_t bytes) {
    return QString::number(bytes >> 20) + u" MiB"_s;
}

TFileRead Stream(const QString& path, std::int64_t cap, const std::function<bool(const QByteArray&)>& chunk) {
    // O_NONBLOCK keeps open from waiting for a FIFO writer; the type check below then refuses the
    // FIFO.
    const TUniqueFd fd(::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Only a missing file gets the Missing status, with no message, so callers can treat it as
        // empty.
        if (errno == ENOENT)
            return Failure(TFileRead::Status::Missing, QString());
        return Failure(TFileRead::Status::Failed, WithReason("CannotOpenFileReason", path));
    }
    struct stat st {};
    // fstat on the open descriptor checks the object actually opened, after any link was followed,
    // not a path that could change in between.
    if (::fstat(fd.get(), &st) != 0)
        return Failure(TFileRead::Status::Failed, WithReason("CannotReadFileReason", path));
    if (S_ISDIR(st.st_mode))
        return Failure(TFileRead::Status::NotRegular, FormatText(LocalText("FileIsAFolder"), {path}));
    if (!S_ISREG(st.st_mode))
        return Failure(TFileRead::Status::NotRegular, FormatText(LocalText("FileIsNotRegular"), {path}));
    const auto tooBig = [&] {
        return Failure(TFileRead::Status::TooBig, FormatText(LocalText("FileIsTooBig"), {path, MiB(cap)}));
    };
    // The size from stat rejects an oversized file before any byte is read.
    if (st.st_size > cap)
        return tooBig();
    std::int64_t total = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), static_cast<std::size_t>(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(TFileRead::Status::Failed, WithReason("CannotReadFileReason", path));
        if (n == 0)
            break;
        total += n;
        if (total > cap) // the file grew while it was read
            return tooBig();
        // When the callback returns false, reading stops early and the result is still Ok.
        if (!chunk(QByteArray(buffer.constData(), n)))
            break;
    }
    return {};
}

} // namespace

TFileRead ReadRegularFile(const QString& path, std::int64_t cap) {
    QByteArray bytes;
    TFileRead r = Stream(path, cap, [&](const QByteArray& piece) {
        bytes += piece;
        return true;
    });
    if (r.Ok())
        r.Bytes = std::move(bytes);
    return r;
}

TFileRead StreamRegularFile(const QString& path, std::int64_t cap,
                            const std::function<bool(const QByteArray&)>& chunk) {
    return Stream(path, cap, chunk);
}

} // namespace kestrix
