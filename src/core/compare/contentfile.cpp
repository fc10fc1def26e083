#include "core/compare/contentfile.h"

#include "core/platform/direntries.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

constexpr std::int64_t WillNeedBytes = 1 << 20; // asked for at once; the sequential read-ahead does the rest
constexpr std::int64_t DropFrom = 1 << 20;      // smaller reads hardly move anyone's working set
constexpr std::int64_t CachedSample = 64 << 20; // of the part to read, looked at for cached pages

// Whether more than half the pages of the first CachedSample bytes from `from` on are in the page
// cache. Mapping the file costs no read: mincore only looks at the cache.
bool MostlyCached(int fd, std::int64_t from, std::int64_t length) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::int64_t start = from / page * page;
    const auto bytes = static_cast<std::size_t>(std::min(length + (from - start), CachedSample));
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED)
        return false;
    std::vector<unsigned char> resident((bytes + static_cast<std::size_t>(page) - 1) /
                                        static_cast<std::size_t>(page));
    const bool known = ::mincore(map, bytes, resident.data()) == 0;
    ::munmap(map, bytes);
    if (!known)
        return false;
    const auto cached =
        std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return (c & 1) != 0; });
    return static_cast<std::size_t>(cached) * 2 > resident.size();
}

} // namespace

bool TContentFile::Open(const QString& fullPath) {
    return OpenAt(AT_FDCWD, EncodeFileName(fullPath));
}

// Non-blocking, so that opening a FIFO swapped in since the walk cannot hang; only a regular file
// is kept. Reads of a regular file do not heed O_NONBLOCK, so it is cleared only in the unlikely
// case that a read says it would block, which saves a system call per file.
bool TContentFile::OpenAt(int folderFd, const QByteArray& name) {
    Close();
    FPosition = 0;
    FErrors = nullptr;
    TUniqueFd fd(::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) {
        FError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        FError = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        FError = ChangedError;
        return false;
    }
    FError = 0;
    FFd = std::move(fd);
    FSize = st.st_size;
    FInode = st.st_ino;
    return true;
}

std::ptrdiff_t TContentFile::Read(void* buffer, std::size_t count) {
    if (!FFd.valid())
        return -1;
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    // The size of the open makes a read at the end needless; a file that grows meanwhile is read
    // as it was when it was opened.
    if (FPosition >= FSize)
        count = 0;
    else if (static_cast<std::uint64_t>(FSize - FPosition) < count)
        count = static_cast<std::size_t>(FSize - FPosition);
    while (done < count) {
        const ssize_t n = ::pread(FFd.get(), p + done, count - done, FPosition + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // F_SETFL changes only the status flags, of which O_NONBLOCK is the one set.
            if (errno == EAGAIN && ::fcntl(FFd.get(), F_SETFL, 0) == 0)
                continue;
            const int error = errno;
            if (FErrors != nullptr && FFolders != nullptr && FName != nullptr)
                FErrors->Add(TScanError::TKind::FileNotRead,
                             FFolders->at(static_cast<std::size_t>(FPathInd)) + *FName, ErrorText(error));
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    FPosition += static_cast<std::int64_t>(done);
    if (FCounted != nullptr)
        FCounted->fetch_add(static_cast<std::int64_t>(done), std::memory_order_relaxed);
    return static_cast<std::ptrdiff_t>(done);
}

// The hints only steer the page cache: when one fails, the reads are the same, just slower, so
// their results are not errors.
void TContentFile::AdviseOneBlock() {
    if (FFd.valid())
        (void)::posix_fadvise(FFd.get(), 0, 0, POSIX_FADV_RANDOM);
}

void TContentFile::AdviseWholeRead(std::int64_t from) {
    if (!FFd.valid() || from >= FSize)
        return;
    (void)::posix_fadvise(FFd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    (void)::posix_fadvise(FFd.get(), from, std::min<std::int64_t>(FSize - from, WillNeedBytes),
                          POSIX_FADV_WILLNEED);
    FDropWhenClosed = FSize - from >= DropFrom && !MostlyCached(FFd.get(), from, FSize - from);
}

void TContentFile::Close() {
    if (FDropWhenClosed && FFd.valid())
        (void)::posix_fadvise(FFd.get(), 0, 0, POSIX_FADV_DONTNEED);
    FDropWhenClosed = false;
    FFd.reset();
}

// Reads give their position themselves, so moving costs no system call.
bool TContentFile::Seek(std::int64_t position) {
    if (!FFd.valid() || position < 0)
        return false;
    FPosition = position;
    return true;
}

void BlankRanges(char* block, std::size_t count, std::int64_t blockStart, const TEXIFLocation& ranges) {
    const std::int64_t blockEnd = blockStart + static_cast<std::int64_t>(count);
    for (const TEXIFOffset& r : ranges) {
        const std::int64_t from = std::max(r.Offset, blockStart);
        const std::int64_t to = std::min(r.Offset + r.Len, blockEnd);
        if (from < to)
            std::fill(block + (from - blockStart), block + (to - blockStart), '\0');
    }
}

} // namespace kestrix
