#include "scan/statpair.h"

namespace kestrix {

TStatPair::TStatPair() {
    if (std::thread::hardware_concurrency() > 1)
        FHelper = std::thread([this] { HelperLoop(); });
}

TStatPair::~TStatPair() {
    if (!FHelper.joinable())
        return;
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
    }
    FWake.notify_one();
    FHelper.join();
}

void TStatPair::StatAll(int folderFd, std::span<TDirEntry*> entries) {
    if (entries.size() < ShareFrom || !FHelper.joinable()) {
        for (TDirEntry* e : entries)
            StatEntry(folderFd, *e);
        return;
    }
    const std::size_t half = entries.size() / 2;
    {
        std::lock_guard lock(FMutex);
        FFolderFd = folderFd;
        FShare = entries.subspan(half);
    }
    FWake.notify_one();
    for (TDirEntry* e : entries.first(half))
        StatEntry(folderFd, *e);
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FShare.empty(); });
}

void TStatPair::HelperLoop() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || !FShare.empty(); });
        if (FQuit)
            return;
        const std::span<TDirEntry*> share = FShare;
        const int fd = FFolderFd;
        lock.unlock();
        for (TDirEntry* e : share)
            StatEntry(fd, *e);
        lock.lock();
        FShare = {};
        FDone.notify_one();
    }
}

} // namespace kestrix
