#include "core/actions/actionlock.h"
#include "support/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TActionLock;
using State = actions::TActionLock::TState;

// Two holders in one process still exclude each other: a flock belongs to an open file, not to
// a process. The second one learns who holds it.
TEST(ActionLock, OneHolderAtATimeAndTheOtherIsNamed) {
    TempTree tree;
    const QString path = actions::ActionLockPath(tree.path(u"data/Kestrix/actions.jsonl"_s));
    EXPECT_EQ(path, tree.path(u"data/Kestrix/action.lock"_s));
    TActionLock first(path), second(path);
    ASSERT_EQ(first.TryAcquire(), State::Held) << first.Error().toStdString();
    EXPECT_EQ(second.TryAcquire(), State::Busy);
    EXPECT_EQ(second.Holder().Pid, ::getpid());
    EXPECT_EQ(second.Holder().Program, QString::fromLocal8Bit(program_invocation_short_name));
    EXPECT_EQ(actions::HolderText(second.Holder()),
              u"%1, process %2"_s.arg(QString::fromLocal8Bit(program_invocation_short_name)).arg(::getpid()));
    first.Release();
    EXPECT_EQ(second.TryAcquire(), State::Held);
    EXPECT_EQ(first.TryAcquire(), State::Busy);
    EXPECT_TRUE(QFileInfo(path).isFile()); // never removed: a removed flock file splits the lock
}

// A real second process: a child that takes the lock with plain system calls and holds it until
// told to end. Its death frees the lock at once.
TEST(ActionLock, AnotherProcessHoldsItUntilItEnds) {
    TempTree tree;
    const QString path = tree.path(u"action.lock"_s);
    const QByteArray bytes = path.toUtf8();
    int ready[2], finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after fork in a threaded program.
        ::close(ready[0]);
        ::close(finish[1]); // or the read below never sees the end
        const int fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        char text[64];
        const int pid = ::getpid();
        int n = 0;
        char digits[16];
        int d = 0;
        for (int v = pid; v > 0; v /= 10)
            digits[d++] = static_cast<char>('0' + v % 10);
        while (d > 0)
            text[n++] = digits[--d];
        for (const char c : {' ', 'h', 'o', 'l', 'd', 'e', 'r', '\n'})
            text[n++] = c;
        char byte = 1;
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, text, static_cast<size_t>(n)) != n ||
            ::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        while (::read(finish[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(finish[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    TActionLock lock(path);
    EXPECT_EQ(lock.TryAcquire(), State::Busy);
    EXPECT_EQ(lock.Holder().Pid, child);
    EXPECT_EQ(lock.Holder().Program, u"holder"_s);
    ::close(finish[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(lock.TryAcquire(), State::Held);
    ::close(ready[0]);
}

TEST(ActionLock, ALockThatCannotBeOpenedFailsWithItsName) {
    TempTree tree;
    const QString path = tree.mkdir(u"action.lock"_s); // a folder in its place
    TActionLock lock(path);
    EXPECT_EQ(lock.TryAcquire(), State::Failed);
    EXPECT_TRUE(lock.Error().contains(path)) << lock.Error().toStdString();
}

} // namespace
} // namespace kestrix::test
