#include "core/compare/earlyreads.h"

#include "core/platform/descriptorlimit.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <fcntl.h>
#include <utility>

namespace kestrix {

TEarlyReads::TEarlyReads(int threads, const std::atomic<bool>& stop) : FStop(stop) {
    // Every queued read may hold a folder descriptor: a small share of the limit at most.
    FMaxQueued = std::clamp<std::size_t>(DescriptorLimit(SIZE_MAX) / 16, 1, 64);
    for (int i = 0; i < std::max(1, threads); ++i)
        FThreads.emplace_back([this] { WorkerLoop(); });
}

TEarlyReads::~TEarlyReads() {
    Finish();
}

void TEarlyReads::StopTaking() {
    FTaking = false;
    FSizes = {};
    FFolder.reset();
}

void TEarlyReads::Accept(int folderFd, std::int32_t node, std::size_t index, const TFileInfoType& file) {
    if (!FTaking || file.Size <= Crc32BlockSize)
        return;
    if (FSubmitted >= MaxFiles || FSizes.size() >= MaxSizes) {
        Flush();
        StopTaking();
        return;
    }
    if (FSizes.insert(file.Size).second)
        return; // the first file of its size: the comparison reads it if another follows
    if (node != FFolderNode || !FFolder) {
        Flush();
        FFolderNode = node;
        FFolder.reset();
        const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return; // no descriptor to spare: the comparison reads the file
        FFolder = std::make_shared<TUniqueFd>(copy);
    }
    FGathered.push_back({EncodeFileName(file.Name), file.Inode, file.Size, index});
    ++FSubmitted;
    if (FGathered.size() >= BatchSize)
        Flush();
}

void TEarlyReads::Flush() {
    if (FGathered.empty())
        return;
    TBatch batch{FFolder, std::exchange(FGathered, {})};
    {
        std::unique_lock lock(FMutex);
        FRoom.wait(lock, [this] { return FQueue.size() < FMaxQueued || FStop.load(); });
        if (FStop.load())
            return;
        FQueue.push_back(std::move(batch));
    }
    FWork.notify_one();
}

void TEarlyReads::Read(TChecksummer& sum, int folderFd, const TJob& job, std::vector<TResult>& results) {
    const TOpenFile open = [&job, folderFd](TContentFile& f) {
        return f.OpenAt(folderFd, job.Name) && f.Inode() == job.Inode && f.Size() == job.Size;
    };
    const std::optional<TFileDigest> digest = sum.FirstBlock(open, {});
    if (digest && !FStop.load())
        results.push_back({job.Index, *digest});
}

void TEarlyReads::WorkerLoop() {
    TChecksummer sum;
    std::vector<TResult> results;
    std::unique_lock lock(FMutex);
    for (;;) {
        FWork.wait(lock, [this] { return FDone || !FQueue.empty(); });
        if (FQueue.empty())
            return; // done, and nothing left
        TBatch batch = std::move(FQueue.front());
        FQueue.pop_front();
        lock.unlock();
        FRoom.notify_one();
        results.clear();
        for (const TJob& job : batch.Jobs)
            if (!FStop.load())
                Read(sum, batch.Folder->get(), job, results);
        batch = {};
        lock.lock();
        FResults.insert(FResults.end(), results.begin(), results.end());
    }
}

void TEarlyReads::Finish() {
    if (FThreads.empty())
        return;
    Flush();
    StopTaking();
    {
        std::lock_guard lock(FMutex);
        FDone = true;
    }
    FWork.notify_all();
    for (std::thread& t : FThreads)
        t.join();
    FThreads.clear();
    std::sort(FResults.begin(), FResults.end(),
              [](const TResult& a, const TResult& b) { return a.Index < b.Index; });
}

const TEarlyReads::TResult* TEarlyReads::Find(std::size_t index) const {
    const auto it = std::lower_bound(FResults.begin(), FResults.end(), index,
                                     [](const TResult& r, std::size_t i) { return r.Index < i; });
    return it != FResults.end() && it->Index == index ? &*it : nullptr;
}

} // namespace kestrix
