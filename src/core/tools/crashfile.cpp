/*
 * Writes a crash report when the program dies from a fatal signal or through std::terminate, and
 * reads and deletes it at the next start. InstallCrashHandlers must run first: it stores the path,
 * an alternate stack and the frame buffer in one static state, so the signal handler writes with
 * preallocated memory and raw write calls only. Both handlers write the same format, starting with
 * Magic: "Key: value" lines, a Frames line of hex addresses, and the process's memory maps last.
 * ReadCrashFile parses these lines back into a TPendingCrash, and RemoveCrashFile deletes the file
 * only while it is still the one that was read.
 */
#include "core/tools/crashfile.h"

#include "core/platform/safefs.h"
#include "core/platform/uniquefd.h"

#include <array>
#include <boost/stacktrace.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// The first line of every report; a file that does not start with it is not read as one.
constexpr char Magic[] = "KESTRIX-CRASH 1\n";
// ReadCrashFile reads at most 4 MiB, so the end of the maps of a longer file is lost.
constexpr qint64 MaxCrashFileSize = 4 * 1024 * 1024;
constexpr std::array FatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the handlers need, prepared at installation: a signal handler may not allocate.
struct CrashState {
    // Holds the encoded path with its terminating NUL; longer paths are refused at installation.
    std::array<char, 4096> Path{};
    std::array<void*, TStackFrames::MaxFrames> Frames{};
    std::vector<char> AltStack;
};

// The first call, made by InstallCrashHandlers, constructs the state outside any handler.
CrashState& State() {
    static CrashState state;
    return state;
}

// Async-signal-safe writers: no allocation, no locale, no stdio.
void Put(int fd, const char* text) {
    // Partial writes continue and EINTR retries; any other error drops the rest of the text
    // silently.
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t done = write(fd, text, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        text += done;
        left -= static_cast<std::size_t>(done);
    }
}

void PutNumber(int fd, unsigned long long value, unsigned base) {
    // Digits are filled in backwards from the end, so 255 in base 16 gives "ff"; every call here
    // uses base 10 or 16.
    char buffer[32];
    char* at = buffer + sizeof buffer;
    *--at = '\0';
    do {
        *--at = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    Put(fd, at);
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void PutFramesAndMaps(int fd, std::size_t count) {
    Put(fd, "Process: ");
    PutNumber(fd, static_cast<unsigned long long>(getpid()), 10);
    Put(fd, "\nThread: ");
    PutNumber(fd, static_cast<unsigned long long>(syscall(SYS_gettid)), 10);
    Put(fd, "\nFrames:");
    // The count is capped at the buffer size, whatever the stack dump returned.
    for (std::size_t i = 0; i < count && i < State().Frames.size(); ++i) {
        Put(fd, " ");
        PutNumber(fd, reinterpret_cast<unsigned long long>(State().Frames[i]), 16);
    }
    Put(fd, "\nMaps:\n");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        for (;;) {
            // One byte is kept free for the NUL that Put needs, since it measures with strlen.
            const ssize_t got = read(maps, buffer, sizeof buffer - 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            buffer[got] = '\0';
            Put(fd, buffer);
        }
        close(maps);
    }
}

// Only a regular file of one name is written: a FIFO put there must not hang the crashing program
// (hence O_NONBLOCK), and a device or another file's second name is left alone.
int OpenCrashFile() {
    // O_NOFOLLOW refuses a symbolic link; a new file is readable by its owner only.
    const int fd = open(State().Path.data(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Truncation comes after the checks, so a refused file is left as it was; a link count above 1
    // means a second name.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    // errno is saved because open, write and close change it and the interrupted code may read it.
    const int saved = errno;
    const int fd = OpenCrashFile();
    if (fd >= 0) {
        Put(fd, Magic);
        Put(fd, "Message: Fatal signal ");
        Put(fd, SignalName(signal));
        Put(fd, " (");
        PutNumber(fd, static_cast<unsigned>(signal), 10);
        Put(fd, ")\nAddress: ");
        // Only a fault the kernel raised has an address; a sent signal carries the sender there.
        PutNumber(fd,
                  reinterpret_cast<unsigned long long>(info && info->si_code > 0 ? info->si_addr : nullptr),
                  16);
        Put(fd, "\nTime: ");
        PutNumber(fd, static_cast<unsigned long long>(time(nullptr)), 10);
        Put(fd, "\n");
        // The first frame, this handler, is skipped; the size is given in bytes, not frames.
        const std::size_t count =
            boost::stacktrace::safe_dump_to(1, State().Frames.data(), sizeof(void*) * State().Frames.size());
        PutFramesAndMaps(fd, count);
        close(fd);
    }
    errno = saved;
    // The handler was reset on entry (SA_RESETHAND): the raised signal ends the process as it would
    // have without us, with its core dump.
    raise(signal);
}

// Line breaks are replaced so that each value stays on its own line for ReadCrashFile.
QString OneLine(QString text) {
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

[[noreturn]] void OnTerminate() {
    // Not in a signal handler: the ordinary report text may be built here.
    const std::exception_ptr current = std::current_exception();
    TReportedError error = DescribeException(current);
    // A thrown exception uses the stack recorded at its last throw; otherwise the current stack is
    // taken.
    TStackFrames frames = current ? LastThrowStack() : CaptureStack(0);
    if (!current)
        error.Message = u"std::terminate was called."_s;
    const int fd = OpenCrashFile();
    if (fd >= 0) {
        Put(fd, Magic);
        if (!error.ClassName.isEmpty())
            Put(fd, (u"Class: "_s + OneLine(error.ClassName) + u'\n').toUtf8().constData());
        Put(fd, (u"Message: "_s + OneLine(error.Message) + u'\n').toUtf8().constData());
        if (error.Code) {
            Put(fd, "Code: ");
            PutNumber(fd, static_cast<unsigned long long>(*error.Code), 10);
            Put(fd, "\n");
        }
        Put(fd, "Time: ");
        PutNumber(fd, static_cast<unsigned long long>(time(nullptr)), 10);
        Put(fd, "\n");
        // The frames go into the shared buffer because PutFramesAndMaps reads them from there.
        std::copy_n(frames.Addresses.begin(), frames.Count, State().Frames.begin());
        PutFramesAndMaps(fd, frames.Count);
        close(fd);
    }
    // The abort must not overwrite this report with a bare SIGABRT one.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

QString CrashFilePath(const QString& userDataFolder) {
    // The name is appended directly, so the folder must be given ending in a separator.
    return userDataFolder + u"Kestrix.crash"_s;
}

void InstallCrashHandlers(const QString& path) {
    CrashState& state = State();
    const QByteArray encoded = QFile::encodeName(path);
    // A path too long for the buffer installs nothing, so no crash is reported.
    if (encoded.size() >= static_cast<qsizetype>(state.Path.size()))
        return;
    // The copy takes size + 1 bytes to include the terminating NUL.
    std::copy_n(encoded.constData(), encoded.size() + 1, state.Path.data());
    // A stack overflow leaves no stack for the handler: it gets one of its own.
    if (state.AltStack.empty()) {
        state.AltStack.resize(256 * 1024);
        stack_t stack{};
        stack.ss_sp = state.AltStack.data();
        stack.ss_size = state.AltStack.size();
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack; SA_RESETHAND makes its re-raised signal
    // take the default action.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : FatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(OnTerminate);
}

std::optional<TPendingCrash> ReadCrashFile(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO from blocking the open; anything but a regular file is then ignored.
    const TUniqueFd fd(open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFile::DontCloseHandle))
        return std::nullopt;
    const QByteArray text = file.read(MaxCrashFileSize);
    file.close();
    const platform::TFileStamp seen = platform::StampOf(st);
    // The file is removed by its stamp, so a report written since the read survives.
    if (!text.startsWith(Magic)) {
        RemoveCrashFile(path, seen); // nothing to show: no reason to keep it
        return std::nullopt;
    }
    TPendingCrash pending;
    pending.Seen = seen;
    TReportedError& error = pending.Error;
    std::vector<quint64> frames;
    QString maps;
    QByteArray process;
    const QList<QByteArray> lines = text.split('\n');
    // Starts at 1 to skip the Magic line; on Linux the main thread's id equals the process id, so
    // only another thread gets a description, which relies on Process coming before Thread.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const auto value = [&](QByteArrayView name) {
            return line.mid(name.size()).trimmed();
        };
        if (line.startsWith("Class:"))
            error.ClassName = QString::fromUtf8(value("Class:"));
        else if (line.startsWith("Message:"))
            error.Message = QString::fromUtf8(value("Message:"));
        else if (line.startsWith("Code:"))
            error.Code = value("Code:").toLongLong();
        else if (line.startsWith("Address:"))
            error.Address = value("Address:").toULongLong(nullptr, 16);
        else if (line.startsWith("Time:"))
            error.Time = QDateTime::fromSecsSinceEpoch(value("Time:").toLongLong(), Qt::UTC);
        else if (line.startsWith("Process:"))
            process = value("Process:");
        else if (line.startsWith("Thread:") && value("Thread:") != process)
            error.ThreadDescription = u"thread %1"_s.arg(QString::fromLatin1(value("Thread:")));
        else if (line.startsWith("Frames:")) {
            for (const QByteArray& frame : value("Frames:").split(' '))
                if (!frame.isEmpty())
                    frames.push_back(frame.toULongLong(nullptr, 16));
        } else if (line == "Maps:") {
            // Everything after "Maps:" is taken as it stands, and parsing stops there.
            maps = QString::fromUtf8(lines.mid(i + 1).join('\n'));
            break;
        }
    }
    error.Message = u"The program ended at its last run with this error: "_s + error.Message;
    error.CallStack = SymbolizeForeignFrames(frames, maps);
    return pending;
}

void RemoveCrashFile(const QString& path, const platform::TFileStamp& seen) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    // A crash since the file was read wrote a new report into it: that one is kept for next time.
    if (lstat(encoded.constData(), &st) == 0 && platform::MatchesStamp(st, seen))
        unlink(encoded.constData());
}

} // namespace kestrix
