#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace kestrix::actions {

// Lets a worker thread run calls on the thread that owns the loop, waiting for each, while that
// thread keeps processing its events. The hand-over is our own mutex rather than a blocking
// queued Qt call, so the order of what a call reads and writes is visible to the thread
// sanitizer as well as to the program.
class TCallerLoop {
public:
    // On the owner's thread: runs the worker's calls and the owner's events until Finish; once per
    // worker.
    void Run();
    // On the worker: runs call on the owner's thread and returns when it has run. What the call
    // throws is thrown here.
    void Call(const std::function<void()>& call);
    // On the worker: ends Run once the calls handed over have run.
    void Finish();

private:
    void RunCall(std::unique_lock<std::mutex>& lock);

    std::mutex FMutex;
    std::condition_variable FChanged;
    const std::function<void()>* FCall = nullptr;
    std::exception_ptr FError;
    bool FFinished = false;
};

} // namespace kestrix::actions
