#include "core/compare/contentfile.h"

#include "core/platform/direntries.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

bool TContentFile::Open(const QString& fullPath) {
    return OpenAt(AT_FDCWD, EncodeFileName(fullPath));
}

// Non-blocking, so that opening a FIFO swapped in since the walk cannot hang; only a regular file
// is kept. Reads of a regular file do not heed O_NONBLOCK, so it is cleared only in the unlikely
// case that a read says it would block, which saves a system call per file.
bool TContentFile::OpenAt(int folderFd, const QByteArray& name) {
    FFd.reset();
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
    return static_cast<std::ptrdiff_t>(done);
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
