#include "compare/folderhandles.h"

#include "platform/filenames.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrix {

namespace {

constexpr int NotOpened = -2;
constexpr int NoHandle = -1; // beyond MaxOpen: open by full path
constexpr int Gone = -3;     // the folder cannot be opened, or is a link now

} // namespace

TFolderHandles::TFolderHandles(const TStringArr& pathTable)
    : FPaths(pathTable), FFds(std::make_unique<std::atomic<int>[]>(pathTable.size())) {
    for (std::size_t i = 0; i < pathTable.size(); ++i)
        FFds[i].store(NotOpened, std::memory_order_relaxed);
}

TFolderHandles::~TFolderHandles() {
    for (std::size_t i = 0; i < FPaths.size(); ++i)
        if (const int fd = FFds[i].load(); fd >= 0)
            ::close(fd);
}

// The folder itself is not followed if it has become a link since the walk.
int TFolderHandles::Folder(std::int32_t pathInd) {
    std::atomic<int>& slot = FFds[static_cast<std::size_t>(pathInd)];
    int fd = slot.load(std::memory_order_acquire);
    if (fd != NotOpened)
        return fd;
    if (FOpened.fetch_add(1) >= MaxOpen) {
        slot.store(NoHandle, std::memory_order_release);
        return NoHandle;
    }
    QByteArray path = EncodeFileName(FPaths[static_cast<std::size_t>(pathInd)]);
    if (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    int expected = NotOpened;
    if (!slot.compare_exchange_strong(expected, fd < 0 ? Gone : fd, std::memory_order_acq_rel)) {
        if (fd >= 0)
            ::close(fd);
        return expected;
    }
    return fd < 0 ? Gone : fd;
}

bool TFolderHandles::Open(TContentFile& file, std::int32_t pathInd, const QString& name) {
    if (pathInd < 0 || static_cast<std::size_t>(pathInd) >= FPaths.size())
        return false;
    const int folder = Folder(pathInd);
    if (folder >= 0)
        return file.OpenAt(folder, EncodeFileName(name));
    if (folder == NoHandle)
        return file.Open(FPaths[static_cast<std::size_t>(pathInd)] + name);
    return false;
}

} // namespace kestrix
