/*
 * Runs the stating of one listing split into steps of Step entries, shared between the caller and
 * an optional helper thread. Start clears the per-step flags and, for lists of ShareFrom entries
 * or more, wakes the helper. Both threads then claim steps from the atomic FNextStep counter, so
 * each claimed step is stated by exactly one thread. Await waits on a step's flag and takes free
 * steps itself meanwhile. Finish stops further claims and waits until the helper is idle, so the
 * entries and folder may change only after it.
 */
#include "core/scan/statpair.h"

#include <algorithm>
#include <stdexcept>

namespace kestrix {

TStatPair::TStatPair() {
    // hardware_concurrency returns 0 when it cannot tell, which counts here as a single core.
    if (std::thread::hardware_concurrency() > 1)
        FHelper = std::thread([this] { HelperLoop(); });
}

TStatPair::~TStatPair() {
    if (!FHelper.joinable())
        return;
    // The helper is made idle first; FQuit is then set under the mutex so the helper's wait
    // predicate cannot miss it.
    Finish();
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
    }
    FWake.notify_one();
    FHelper.join();
}

void TStatPair::Start(int folderFd, std::span<TDirEntry*> entries) {
    if (entries.size() > MaxEntries)
        throw std::length_error("more entries than one start states");
    Finish();
    FFolderFd = folderFd;
    FEntries = entries;
    // Rounds up: 70 entries give (70 + 31) / 32 = 3 steps, the last of 6 entries.
    FSteps = (entries.size() + Step - 1) / Step;
    for (std::size_t s = 0; s < FSteps; ++s)
        FStated[s].store(0, std::memory_order_relaxed);
    FNextStep.store(0, std::memory_order_relaxed);
    // FShared tells Finish whether it has a helper to wait for.
    FShared = FHelper.joinable() && entries.size() >= ShareFrom;
    if (!FShared)
        return;
    {
        std::lock_guard lock(FMutex);
        // Set under the mutex so the helper's wait predicate sees it.
        FHelperBusy = true;
    }
    FWake.notify_one();
}

bool TStatPair::TakeStep() {
    // Each number goes to one thread only; numbers past FSteps only tell the taker that nothing is
    // left.
    const std::size_t s = FNextStep.fetch_add(1, std::memory_order_relaxed);
    if (s >= FSteps)
        return false;
    const std::size_t end = std::min(FEntries.size(), (s + 1) * Step);
    for (std::size_t i = s * Step; i < end; ++i)
        StatEntry(FFolderFd, *FEntries[i]);
    // The release store pairs with Await's acquire load, so the caller sees the facts stated here;
    // notify_one wakes a caller blocked in wait.
    FStated[s].store(1, std::memory_order_release);
    FStated[s].notify_one();
    return true;
}

// A step taken here may lie beyond i's while the helper still states i's: it is work done early.
void TStatPair::Await(std::size_t i) {
    std::atomic<int>& stated = FStated[i / Step];
    // While i's step is unstated, the caller takes free steps; once none are left, the helper
    // holds it and the caller blocks until the flag leaves 0.
    while (stated.load(std::memory_order_acquire) == 0)
        if (!TakeStep())
            stated.wait(0, std::memory_order_acquire);
}

void TStatPair::Finish() {
    // Every later TakeStep fails, so the helper stops after its current step; entries of untaken
    // steps stay unstated.
    FNextStep.store(FSteps, std::memory_order_relaxed);
    if (!FShared)
        return;
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return !FHelperBusy; });
    FShared = false;
}

void TStatPair::HelperLoop() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || FHelperBusy; });
        if (FQuit)
            return;
        // The mutex guards only the flags; stating runs unlocked.
        lock.unlock();
        while (TakeStep()) {
        }
        lock.lock();
        // Cleared under the mutex, so the waiter in Finish wakes on a true predicate.
        FHelperBusy = false;
        FIdle.notify_one();
    }
}

} // namespace kestrix
