#pragma once

// SIGINT, SIGTERM and SIGHUP while files change (an action or an undo): instead of ending the
// program in the middle of an item, a signal asks the batch to stop (`onSignal`, run on a thread
// of the guard). The item in hand is finished or rolled back, the journal written, the finished
// lines printed, and the program then ends with 128 + the signal's number.
//
// The signals are blocked in the thread that makes the guard and in every thread it starts later
// (the queue's worker), so no system call of an item is interrupted; the handler runs on another
// thread and only wakes the guard's thread through a pipe. One guard at a time.

#include "core/platform/uniquefd.h"

#include <atomic>
#include <functional>
#include <signal.h>
#include <thread>

namespace kestrix::cli {

class TInterruptGuard {
public:
    explicit TInterruptGuard(std::function<void()> onSignal = {});
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;
    ~TInterruptGuard();

    // The first signal that came; 0 none.
    int Signal() const;
    // 128 + the signal when one came, else `otherwise`.
    int ExitCode(int otherwise) const;

private:
    void Watch();
    void Restore(int installed);

    std::function<void()> FOnSignal;
    TUniqueFd FRead, FWrite;
    struct sigaction FOld[3]{};
    sigset_t FOldMask{};
    std::thread FWatcher;
};

// Makes SIGXFSZ harmless for the whole program: a file too large for RLIMIT_FSIZE fails as its
// item (EFBIG) instead of killing the process. False when the system refused.
bool IgnoreFileSizeSignal();

} // namespace kestrix::cli
