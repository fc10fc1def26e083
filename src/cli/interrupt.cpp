#include "cli/interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace kestrix::cli {

namespace {

constexpr int Signals[3] = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler may reach: the first signal that came and the pipe to the guard's
// thread. Only one guard exists at a time.
std::atomic<int> FirstSignal{0};
std::atomic<int> WakeFd{-1};

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    FirstSignal.compare_exchange_strong(none, signal);
    const int fd = WakeFd.load();
    const char byte = 1;
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
        // A full pipe already holds a wake-up; nothing else can be done in a handler.
    }
    errno = saved;
}

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : Signals)
        sigaddset(&set, s);
    return set;
}

} // namespace

TInterruptGuard::TInterruptGuard(std::function<void()> onSignal) : FOnSignal(std::move(onSignal)) {
    FirstSignal = 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the pipe for signals");
    FRead.reset(fds[0]);
    FWrite.reset(fds[1]);
    if (::fcntl(FWrite.get(), F_SETFL, O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set up the pipe for signals");
    const sigset_t set = StopSignalSet();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, &FOldMask); error != 0)
        throw std::system_error(error, std::generic_category(), "cannot block signals");
    WakeFd = FWrite.get();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(Signals[i], &action, &FOld[i]) != 0) {
            const int error = errno;
            Restore(i);
            throw std::system_error(error, std::generic_category(), "cannot catch signals");
        }
    }
    try {
        FWatcher = std::thread([this] { Watch(); });
    } catch (...) {
        Restore(3);
        throw;
    }
}

TInterruptGuard::~TInterruptGuard() {
    Restore(3);
    const char stop = 0;
    if (::write(FWrite.get(), &stop, 1) != 1)
        FWrite.reset(); // a pipe full of wake-ups: its end stops the watcher as well
    FWatcher.join();
}

// Puts back the first `installed` handlers and the thread's signal mask. A signal from now on
// ends the program as it would without the guard.
void TInterruptGuard::Restore(int installed) {
    WakeFd = -1;
    for (int i = 0; i < installed; ++i)
        if (::sigaction(Signals[i], &FOld[i], nullptr) != 0)
            std::perror("kestrix-cli: cannot restore a signal handler");
    if (const int error = ::pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr); error != 0)
        std::perror("kestrix-cli: cannot restore the signal mask");
}

void TInterruptGuard::Watch() {
    // Started while its creator blocks the signals: this thread takes them.
    const sigset_t set = StopSignalSet();
    if (const int error = ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr); error != 0)
        std::perror("kestrix-cli: cannot take signals");
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(FRead.get(), &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == 0)
            return;
        if (FOnSignal)
            FOnSignal();
    }
}

int TInterruptGuard::Signal() const {
    return FirstSignal.load();
}

int TInterruptGuard::ExitCode(int otherwise) const {
    const int signal = Signal();
    return signal != 0 ? 128 + signal : otherwise;
}

bool IgnoreFileSizeSignal() {
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

} // namespace kestrix::cli
