#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrix::email {

// Runs jobs 0..count-1 in that order on worker threads, never more than window jobs past the one
// the consumer waits for: reading messages ahead keeps several reads in flight (a cold disk answers
// them together) and decodes on every core, while the scan still takes the items one by one in
// its own order. A job must not throw; it keeps its own failure for the consumer.
class TReadAhead {
public:
    TReadAhead(std::size_t count, std::function<void(std::size_t)> job, unsigned threads, std::size_t window);
    // Stops handing out jobs and waits for the running ones.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Returns once job index has run.
    void Wait(std::size_t index);

    // Threads for reading files ahead: more than the cores, as most of them wait for the disk.
    static unsigned FileThreads();

private:
    void Work();

    std::function<void(std::size_t)> FJob;
    std::size_t FCount;
    std::size_t FWindow;
    std::mutex FMutex;
    // Two signals, each woken only when its waiter can go on: a wake-up per finished job for every
    // thread costs more than a small message's reading.
    std::condition_variable FWorkable; // a job may be handed out, or the end has come
    std::condition_variable FItemDone; // the job the consumer waits for has run
    std::size_t FNext = 0;             // the next job to hand out
    std::size_t FConsumer = 0;         // the job the consumer waits for or took last
    bool FConsumerWaits = false;
    std::size_t FWaitFor = 0; // while FConsumerWaits: the job it waits for
    std::vector<char> FDone;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

} // namespace kestrix::email
