/*
 * Runs the file reads of the content comparison on worker threads, or on the waiting thread when
 * there are none. Urgent tasks from Submit sit in a deque and are always taken before the numbered
 * prefetch items, which are handed out in chunks. FMutex guards all shared state, and FUrgentCount
 * mirrors the deque size so that it can be read without the lock. RunWork marks finished items,
 * advances the finished prefix and keeps the first exception. WaitForProgress sleeps on FWorkDone
 * until its condition holds, then rethrows that exception. The destructor sets shutdown and joins
 * every thread.
 */
#include "core/compare/comparepool.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kestrix {

TComparePool::TComparePool(int workers, std::size_t prefetchCount, TPrefetch prefetch,
                           const std::atomic<bool>& stop)
    : FPrefetchCount(prefetchCount), FWorkers(static_cast<std::size_t>(std::max(0, workers))),
      FPrefetch(std::move(prefetch)), FStop(stop), FPrefetchDone(prefetchCount) {
    FThreads.reserve(FWorkers);
    for (std::size_t i = 0; i < FWorkers; ++i)
        FThreads.emplace_back([this] { WorkerLoop(); });
}

TComparePool::~TComparePool() {
    {
        std::lock_guard lock(FMutex);
        FShutdown = true;
    }
    FWorkReady.notify_all();
    for (std::thread& t : FThreads)
        t.join();
}

void TComparePool::Submit(TTask task) {
    {
        std::lock_guard lock(FMutex);
        FUrgent.push_back(std::move(task));
        FUrgentCount.store(FUrgent.size(), std::memory_order_relaxed);
    }
    FWorkReady.notify_one();
}

bool TComparePool::TakeUrgent(TTask& task) {
    if (FUrgent.empty())
        return false;
    task = std::move(FUrgent.front());
    FUrgent.pop_front();
    FUrgentCount.store(FUrgent.size(), std::memory_order_relaxed);
    return true;
}

bool TComparePool::TakeWork(std::unique_lock<std::mutex>&, TTask& task, std::size_t& item, std::size_t& count,
                            bool& isPrefetch) {
    if (TakeUrgent(task)) {
        isPrefetch = false;
        return true;
    }
    if (FNextPrefetch < FPrefetchCount) {
        item = FNextPrefetch;
        // Each worker gets about a quarter of its even share of the remaining items, clamped to
        // 1…PrefetchChunk. With 4 workers: 10000 left gives 10000/16 = 625 items, and 40 left
        // gives 2. With 3 left the share is 0, so it is clamped up to 1.
        const std::size_t share = (FPrefetchCount - item) / (4 * std::max<std::size_t>(1, FWorkers));
        // With no workers each wait takes exactly one item, which keeps the single-thread read
        // order.
        count = FWorkers == 0 ? 1 : std::clamp<std::size_t>(share, 1, PrefetchChunk);
        FNextPrefetch += count;
        isPrefetch = true;
        return true;
    }
    return false;
}

void TComparePool::RunWork(TWorkerKit& kit, TTask& task, std::size_t item, std::size_t count,
                           bool isPrefetch) {
    std::exception_ptr error;
    try {
        if (!isPrefetch) {
            if (!FStop.load(std::memory_order_relaxed))
                task(kit);
        } else {
            for (std::size_t k = 0; k < count && !FStop.load(std::memory_order_relaxed); ++k) {
                // Urgent tasks submitted meanwhile run between items, so they do not wait for the
                // rest of a long chunk; the first item always runs before this check.
                if (k > 0 && FUrgentCount.load(std::memory_order_relaxed) > 0)
                    RunUrgent(kit);
                FPrefetch(item + k, kit);
            }
        }
    } catch (...) {
        error = std::current_exception(); // the chunk's other items count as done: the wait ends
    }
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        if (isPrefetch) {
            // The whole chunk is marked done even when stop or an exception cut the loop short, so
            // the finished prefix can pass it.
            for (std::size_t k = 0; k < count; ++k)
                FPrefetchDone[item + k] = true;
            // Chunks that finish out of order stay marked until the gap before them closes.
            while (FDonePrefix < FPrefetchCount && FPrefetchDone[FDonePrefix])
                ++FDonePrefix;
        }
        // Only the first exception is kept; later ones are dropped.
        if (error && !FError)
            FError = error;
        // The waiter is notified only when one exists and its condition already holds.
        wake = FWaiting && WaitIsOver();
    }
    if (wake)
        FWorkDone.notify_one();
}

void TComparePool::RunUrgent(TWorkerKit& kit) {
    for (;;) {
        TTask task;
        {
            std::lock_guard lock(FMutex);
            if (!TakeUrgent(task))
                return;
        }
        RunWork(kit, task, 0, 0, false);
    }
}

void TComparePool::WorkerLoop() {
    TWorkerKit kit;
    std::unique_lock lock(FMutex);
    for (;;) {
        TTask task;
        std::size_t item = 0;
        std::size_t count = 0;
        bool isPrefetch = false;
        // Shutdown is tested before TakeWork, so work still queued at shutdown is never taken.
        FWorkReady.wait(lock, [&] { return FShutdown || TakeWork(lock, task, item, count, isPrefetch); });
        if (FShutdown)
            return;
        lock.unlock();
        RunWork(kit, task, item, count, isPrefetch);
        lock.lock();
    }
}

bool TComparePool::WaitIsOver() const {
    return FDonePrefix >= FNeedPrefix || (FNeedZero != nullptr && FNeedZero->load() == 0) || FError ||
           FStop.load();
}

void TComparePool::WaitForProgress(std::size_t prefetchDone, const std::atomic<int>* zero) {
    std::unique_lock lock(FMutex);
    // Without threads, one piece of work is run here and the call returns whether or not the
    // condition now holds; the caller is expected to call again.
    if (FThreads.empty()) {
        TTask task;
        std::size_t item = 0;
        std::size_t count = 0;
        bool isPrefetch = false;
        if (!TakeWork(lock, task, item, count, isPrefetch))
            throw std::logic_error("waiting for content comparison work that was never given");
        lock.unlock();
        RunWork(FOwnKit, task, item, count, isPrefetch);
        lock.lock();
    } else {
        FNeedPrefix = prefetchDone;
        FNeedZero = zero;
        FWaiting = true;
        // The timeout only bounds how late a stop request that ends no work is seen.
        while (!WaitIsOver())
            FWorkDone.wait_for(lock, std::chrono::milliseconds(100));
        FWaiting = false;
        FNeedZero = nullptr;
    }
    // std::exchange clears the stored error, so each exception is rethrown only once.
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

int CompareThreadCount(int requested) {
    if (requested > 0)
        return requested;
    // hardware_concurrency may report 0; the clamp gives between 1 and 8 threads.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

} // namespace kestrix
