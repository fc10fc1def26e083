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
    std::condition_variable FChanged;
    std::size_t FNext = 0;     // the next job to hand out
    std::size_t FConsumer = 0; // the job the consumer waits for or took last
    std::vector<char> FDone;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

} // namespace kestrix::email
