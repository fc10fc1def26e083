#include "core/actions/callerloop.h"

#include <chrono>
#include <QCoreApplication>

namespace kestrix::actions {

namespace {
// How long the owner's events wait at most while no call comes.
constexpr std::chrono::milliseconds EventInterval{10};
} // namespace

void TCallerLoop::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait_for(lock, EventInterval, [this] { return FCall != nullptr || FFinished; });
        if (FCall != nullptr)
            RunCall(lock);
        else if (FFinished) {
            FFinished = false; // ready for the next run
            return;
        }
        // Also between calls that come back to back, or the owner's events would starve.
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
    }
}

void TCallerLoop::RunCall(std::unique_lock<std::mutex>& lock) {
    const std::function<void()>* call = FCall;
    lock.unlock();
    std::exception_ptr error;
    try {
        (*call)();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    FError = error;
    FCall = nullptr;
    FChanged.notify_all();
}

void TCallerLoop::Call(const std::function<void()>& call) {
    std::unique_lock lock(FMutex);
    FCall = &call;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FCall == nullptr; });
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

void TCallerLoop::Finish() {
    const std::lock_guard lock(FMutex);
    FFinished = true;
    FChanged.notify_all();
}

} // namespace kestrix::actions
