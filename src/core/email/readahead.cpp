/*
 * Hands job indexes out in ascending order to worker threads under one mutex; a worker may take
 * job FNext only while it lies fewer than FWindow past FConsumer, the index Wait last moved to. A
 * finished job sets its FDone flag and wakes the consumer only when it is the job waited for. Wait
 * moves FConsumer forward, which reopens the window, then sleeps until its job's flag is set.
 */
#include "core/email/readahead.h"

#include <algorithm>

namespace kestrix::email {

TReadAhead::TReadAhead(std::size_t count, std::function<void(std::size_t)> job, unsigned threads,
                       std::size_t window)
    : FJob(std::move(job)), FCount(count), FWindow(std::max<std::size_t>(window, 1)), FDone(count, 0) {
    // No more threads than jobs: 8 threads for 3 jobs start 3, and 0 jobs start none.
    const std::size_t n = std::min<std::size_t>(std::max(threads, 1u), count);
    FThreads.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        FThreads.emplace_back([this] { Work(); });
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWorkable.notify_all();
    for (std::thread& t : FThreads)
        t.join();
}

unsigned TReadAhead::FileThreads() {
    return std::clamp(4 * std::thread::hardware_concurrency(), 8u, 32u);
}

void TReadAhead::Work() {
    std::unique_lock lock(FMutex);
    for (;;) {
        // With window 4 and FConsumer 2, jobs up to 5 may start; job 6 waits until Wait moves past
        // 2.
        FWorkable.wait(lock, [this] { return FStop || FNext >= FCount || FNext < FConsumer + FWindow; });
        if (FStop || FNext >= FCount)
            return;
        const std::size_t index = FNext++;
        lock.unlock();
        FJob(index);
        lock.lock();
        FDone[index] = 1;
        if (FConsumerWaits && index == FWaitFor)
            FItemDone.notify_one();
    }
}

void TReadAhead::Wait(std::size_t index) {
    std::unique_lock lock(FMutex);
    if (index > FConsumer) {
        // Moving on opens the window by as many jobs as it moved.
        const std::size_t opened = index - FConsumer;
        FConsumer = index;
        opened == 1 ? FWorkable.notify_one() : FWorkable.notify_all();
    }
    if (FDone[index] != 0)
        return;
    FWaitFor = index;
    FConsumerWaits = true;
    FItemDone.wait(lock, [&] { return FDone[index] != 0; });
    FConsumerWaits = false;
}

} // namespace kestrix::email
