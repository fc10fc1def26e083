#pragma once

#include "core/compare/filechecksum.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrix {

// What a thread of the pool reads with: its checksummer and its byte-comparison buffer.
struct TWorkerKit {
    TChecksummer Sum;
    std::unique_ptr<char[]> Buffer;
    std::size_t BufferSize = 0;
};

// The threads that read files for the content comparison. Two kinds of work: urgent tasks, run
// first in the order given, and a numbered list of prefetch items, taken in order whenever no
// urgent task waits. A worker takes up to PrefetchChunk items at a time (fewer towards the end,
// so that all workers share the last items), so that the workers read apart from each other and
// meet at the lock once per chunk; an urgent task given meanwhile is run between two items of
// the chunk. With no worker threads the waiting thread runs the work itself, one item per wait,
// so that one thread reads files in exactly the order of the single-threaded algorithm. The
// waiting thread is woken only for what it waits for, not for every file read.
class TComparePool {
public:
    using TTask = std::function<void(TWorkerKit&)>;
    using TPrefetch = std::function<void(std::size_t item, TWorkerKit&)>;
    static constexpr std::size_t PrefetchChunk = 1024;

    TComparePool(int workers, std::size_t prefetchCount, TPrefetch prefetch, const std::atomic<bool>& stop);
    ~TComparePool();
    TComparePool(const TComparePool&) = delete;
    TComparePool& operator=(const TComparePool&) = delete;

    void Submit(TTask task);
    // Returns once the first `prefetchDone` prefetch items have all finished, or the counter
    // `zero` (when given) has come down to 0, or stop is set. Rethrows what a task threw.
    void WaitForProgress(std::size_t prefetchDone, const std::atomic<int>* zero);

private:
    // Takes the first urgent task under the lock; false when there is none.
    bool TakeUrgent(TTask& task);
    // Takes the next piece of work under the lock; false when there is none.
    // A prefetch piece is `count` items from `item` on.
    bool TakeWork(std::unique_lock<std::mutex>& lock, TTask& task, std::size_t& item, std::size_t& count,
                  bool& isPrefetch);
    void RunWork(TWorkerKit& kit, TTask& task, std::size_t item, std::size_t count, bool isPrefetch);
    // Runs the urgent tasks given meanwhile, between two prefetch items of a chunk.
    void RunUrgent(TWorkerKit& kit);
    void WorkerLoop();
    // Whether the waiting thread has what it waits for; under the lock.
    bool WaitIsOver() const;

    const std::size_t FPrefetchCount;
    // Read by the workers, so never FThreads.size(): the constructor is still filling FThreads
    // while the first workers run.
    const std::size_t FWorkers;
    const TPrefetch FPrefetch;
    const std::atomic<bool>& FStop;
    std::mutex FMutex;
    std::condition_variable FWorkReady;
    std::condition_variable FWorkDone;
    std::deque<TTask> FUrgent;
    std::atomic<std::size_t> FUrgentCount{0}; // FUrgent.size(), read without the lock
    std::size_t FNextPrefetch = 0;
    std::vector<bool> FPrefetchDone;
    std::size_t FDonePrefix = 0; // prefetch items 0 … FDonePrefix - 1 have all finished
    std::size_t FNeedPrefix = 0;
    const std::atomic<int>* FNeedZero = nullptr;
    bool FWaiting = false;
    bool FShutdown = false;
    std::exception_ptr FError;
    TWorkerKit FOwnKit;
    std::vector<std::thread> FThreads;
};

// The number of reading threads for a request: 0 means one per processor core.
int CompareThreadCount(int requested);

} // namespace kestrix
