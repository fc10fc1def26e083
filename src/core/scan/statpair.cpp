#include "core/scan/statpair.h"

#include <algorithm>
#include <stdexcept>

namespace kestrix {

TStatPair::TStatPair(std::size_t helpers) {
    for (std::size_t i = 0; i < helpers; ++i)
        FHelpers.emplace_back([this] { HelperLoop(); });
}

TStatPair::~TStatPair() {
    if (FHelpers.empty())
        return;
    Finish();
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    for (std::thread& helper : FHelpers)
        helper.join();
}

void TStatPair::Start(int folderFd, std::span<TDirEntry*> entries) {
    if (entries.size() > MaxEntries)
        throw std::length_error("more entries than one start states");
    Finish();
    FFolderFd = folderFd;
    FEntries = entries;
    bool cold = false;
    if (!FHelpers.empty() && !entries.empty() && entries.size() < ShareFrom) {
        const auto start = std::chrono::steady_clock::now();
        StatEntry(folderFd, *entries[0]);
        cold = std::chrono::steady_clock::now() - start > ColdStat;
    }
    FStep = cold ? 1 : Step;
    FSteps = (entries.size() + FStep - 1) / FStep;
    for (std::size_t s = 0; s < FSteps; ++s)
        FStated[s].store(0, std::memory_order_relaxed);
    FNextStep.store(0, std::memory_order_relaxed);
    FShared = !FHelpers.empty() && (entries.size() >= ShareFrom || cold);
    if (!FShared)
        return;
    {
        std::lock_guard lock(FMutex);
        FHelpersBusy = FHelpers.size();
        ++FGeneration;
    }
    FWake.notify_all();
}

bool TStatPair::TakeStep() {
    const std::size_t s = FNextStep.fetch_add(1, std::memory_order_relaxed);
    if (s >= FSteps)
        return false;
    const std::size_t end = std::min(FEntries.size(), (s + 1) * FStep);
    for (std::size_t i = s * FStep; i < end; ++i)
        StatEntry(FFolderFd, *FEntries[i]);
    FStated[s].store(1, std::memory_order_release);
    FStated[s].notify_one();
    return true;
}

// A step taken here may lie beyond i's while the helper still states i's: it is work done early.
void TStatPair::Await(std::size_t i) {
    std::atomic<int>& stated = FStated[i / FStep];
    while (stated.load(std::memory_order_acquire) == 0)
        if (!TakeStep())
            stated.wait(0, std::memory_order_acquire);
}

void TStatPair::Finish() {
    FNextStep.store(FSteps, std::memory_order_relaxed);
    if (!FShared)
        return;
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FHelpersBusy == 0; });
    FShared = false;
}

// Every helper joins each hand-over once: Finish waits for all of them before the next Start.
void TStatPair::HelperLoop() {
    std::uint64_t seen = 0;
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [&] { return FQuit || FGeneration != seen; });
        if (FQuit)
            return;
        seen = FGeneration;
        lock.unlock();
        while (TakeStep()) {
        }
        lock.lock();
        if (--FHelpersBusy == 0)
            FIdle.notify_one();
    }
}

} // namespace kestrix
