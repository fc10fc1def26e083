/*
 * Holds the CRC32 calculator's file list and computes the checksum of one file. Each
 * TCRCFileObject takes its size and times from a single statx call when it is created. TCRCFiles
 * guards the vector with one mutex, so the window can append and read while a worker finds the
 * next pending entry with NextPending, computes it with CRCOfFile and stores it with SetResult. At
 * returns a copy, so no reference to an entry outlives the lock.
 */
#include "core/tools/crcfiles.h"

#include "core/compare/crc32.h"
#include "core/platform/dostime.h"
#include "core/platform/uniquefd.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

// Files are read 1 MiB at a time, and this is also the step at which progress is reported.
constexpr std::size_t BlockSize = 1 << 20;

} // namespace

TCRCFileObject::TCRCFileObject(const QString& fileName) : FileName(fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    struct statx st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself, not its target. STATX_BTIME is only requested,
    // and stx_mask shows whether the file system supplied it.
    if (statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        throw std::system_error(errno, std::generic_category(), fileName.toStdString());
    Size = static_cast<std::int64_t>(st.stx_size);
    LastWriteTime = UnixTimeToDosDateTime(static_cast<std::time_t>(st.stx_mtime.tv_sec));
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    CreationTime =
        UnixTimeToDosDateTime(static_cast<std::time_t>(born ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec));
}

void TCRCFiles::Add(TCRCFileObject file) {
    std::lock_guard lock(FLock);
    FFiles.push_back(std::move(file));
}

void TCRCFiles::Clear() {
    std::lock_guard lock(FLock);
    FFiles.clear();
}

int TCRCFiles::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FFiles.size());
}

TCRCFileObject TCRCFiles::At(int index) const {
    std::lock_guard lock(FLock);
    return FFiles.at(static_cast<std::size_t>(index));
}

std::optional<std::pair<int, QString>> TCRCFiles::NextPending(int from) const {
    std::lock_guard lock(FLock);
    // A negative start is treated as 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < FFiles.size(); ++i)
        if (!FFiles[i].CRCCalculated)
            return std::pair{static_cast<int>(i), FFiles[i].FileName};
    return std::nullopt;
}

void TCRCFiles::SetResult(int index, std::uint32_t crc) {
    std::lock_guard lock(FLock);
    // An index outside the list is ignored instead of throwing.
    if (index < 0 || static_cast<std::size_t>(index) >= FFiles.size())
        return;
    TCRCFileObject& file = FFiles[static_cast<std::size_t>(index)];
    file.CRC = crc;
    file.CRCCalculated = true;
}

std::optional<std::uint32_t> CRCOfFile(const QString& path, const std::atomic<bool>& stop,
                                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
    std::uint32_t crc = Crc32Preset;
    // O_NONBLOCK so that a FIFO put in the file's place cannot hold the open.
    TUniqueFd fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    // When the open or fstat fails, or the file is not regular, the preset value itself is
    // returned as the checksum, unless a stop was requested.
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return stop ? std::nullopt : std::optional(crc);
    std::vector<unsigned char> buffer(BlockSize);
    std::int64_t done = 0;
    while (!stop) {
        const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is retried instead of failing the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), path.toStdString());
        if (n == 0)
            break;
        UpdateCrc32Fast(buffer.data(), static_cast<std::size_t>(n), crc);
        done += n;
        if (progress)
            progress(done, static_cast<std::int64_t>(st.st_size));
    }
    if (stop)
        return std::nullopt;
    // The final inversion completes the CRC32. A stop seen after the last block still gives
    // nothing.
    return ~crc;
}

} // namespace kestrix
