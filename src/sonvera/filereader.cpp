/*
 * Reads a regular file by offset with pread and clips every read at the size that fstat reported
 * when the file was opened. A read of up to WindowSize bytes is copied out of one cached window,
 * which is refilled from the requested offset whenever the request does not lie wholly inside it.
 * Larger reads bypass the window. Until Open succeeds, every read returns no data.
 */
#include "filereader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvera {
namespace {

// Bytes cached per window fill; a read longer than this goes straight to the file.
constexpr std::size_t WindowSize = 8192;

} // namespace

FileReader::~FileReader() {
    if (FFd >= 0)
        ::close(FFd);
}

bool FileReader::Open(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    // The size is fixed here, so reads stop at this size even if the file later grows.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FSize = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::size_t FileReader::ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    // Loops because pread may return fewer bytes than asked for. It stops at the end of the file,
    // on an error or on a zero-byte read, so the count can be short.
    while (done < out.size() && offset + done < FSize) {
        const ssize_t n =
            ::pread(FFd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t FileReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (FFd < 0 || offset >= FSize || out.empty())
        return 0;
    if (out.size() > WindowSize)
        return ReadDirect(offset, out);
    const bool inWindow = offset >= FWindowStart && offset - FWindowStart + out.size() <= FWindow.size();
    if (!inWindow) {
        FWindow.resize(WindowSize);
        // The window is trimmed to what was actually read, so near the end of the file it holds
        // fewer than WindowSize bytes. A request that crosses its end is then served only in part.
        FWindow.resize(ReadDirect(offset, FWindow));
        FWindowStart = offset;
    }
    const std::size_t start = static_cast<std::size_t>(offset - FWindowStart);
    const std::size_t count = std::min(out.size(), FWindow.size() - start);
    std::copy_n(FWindow.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
    return count;
}

std::vector<std::uint8_t> FileReader::ReadBlock(std::uint64_t offset, std::size_t count) {
    if (offset >= FSize)
        return {};
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, FSize - offset)));
    block.resize(ReadAt(offset, block));
    return block;
}

} // namespace sonvera
