#include "core/actions/actionlock.h"
#include "core/actions/actionsupport.h"
#include "core/platform/filenames.h"
#include "support/tempdir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

struct TCliRun {
    int ExitCode = -1; // -2: ended by a signal
    QString Out;
    QString Err;
};

// The batch around the items on the command line: one action per user, no action without its
// journal, signals that end an action cleanly, a file-size limit that fails an item.
class CliRunGuardTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;

    void SetUp() override { home.write(u"Kestrix.ini"_s, ""); }

    QString DataFolder() const { return home.path(u"data/Kestrix"_s); }

    QStringList ScanArgs(const QStringList& args) const {
        return QStringList{u"scan"_s, u"--settings"_s, home.path(u"Kestrix.ini"_s),
                           u"--no-skip-temp-files"_s} +
               args + QStringList{tree.path()};
    }

    TCliRun Run(const QStringList& args, std::function<void()> inChild = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_DATA_HOME"_s, home.path(u"data"_s));
        p.setProcessEnvironment(env);
        if (inChild)
            p.setChildProcessModifier(inChild);
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Pairs of duplicates with long names: keep/<name> (older) and dup/<name>.
    void MakePairs(int count) {
        const QString pad(150, u'n');
        for (int i = 0; i < count; ++i) {
            const QString name = u"%1-%2.txt"_s.arg(i, 5, 10, QChar(u'0')).arg(pad);
            const QByteArray content = "content " + QByteArray::number(i);
            tree.write(u"keep/"_s + name, content, 1'600'000'000);
            tree.write(u"dup/"_s + name, content, 1'700'000'000);
        }
    }
};

TEST_F(CliRunGuardTest, NoJournalNoAction) {
    MakePairs(2);
    // A folder where the journal belongs.
    const QString journal = home.mkdir(u"data/Kestrix/actions.jsonl"_s);
    const TCliRun r = Run(ScanArgs({u"--select"_s, u"oldest"_s, u"--action"_s, u"delete"_s, u"--apply"_s}));
    EXPECT_EQ(r.ExitCode, 1) << r.Out.toStdString();
    EXPECT_TRUE(r.Err.contains(journal)) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(u"Nothing was done"_s)) << r.Err.toStdString();
    EXPECT_EQ(QDir(tree.path(u"dup"_s)).entryList(QDir::Files).size(), 2);
}

// A real second process (this test) holds the lock: the action and the undo are refused, name
// the holder and change nothing; once it is free the action runs.
TEST_F(CliRunGuardTest, OneActionAtATimePerUser) {
    MakePairs(2);
    actions::TActionLock lock(DataFolder() + u"/action.lock"_s);
    ASSERT_EQ(lock.TryAcquire(), actions::TActionLock::TState::Held) << lock.Error().toStdString();
    const QString holder =
        u"%1, process %2"_s.arg(QString::fromLocal8Bit(program_invocation_short_name)).arg(::getpid());
    const QStringList apply = ScanArgs({u"--select"_s, u"oldest"_s, u"--action"_s, u"trash"_s, u"--apply"_s});
    const TCliRun refused = Run(apply);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains(u"Another action is running ("_s + holder + u')'))
        << refused.Err.toStdString();
    EXPECT_EQ(QDir(tree.path(u"dup"_s)).entryList(QDir::Files).size(), 2);
    const TCliRun undo = Run({u"undo"_s});
    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_TRUE(undo.Err.contains(holder)) << undo.Err.toStdString();

    lock.Release();
    const TCliRun ran = Run(apply);
    EXPECT_EQ(ran.ExitCode, 0) << ran.Err.toStdString();
    EXPECT_EQ(QDir(tree.path(u"dup"_s)).entryList(QDir::Files).size(), 0);
}

// A child whose standard output is a pipe this test reads only when it wants: while it is not
// read, the child blocks on its output once the pipe is full.
class TPipedChild {
public:
    TPipedChild(const QStringList& args, const QString& home, const QString& errFile) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        FRead = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const QByteArray err = EncodeFileName(errFile);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<QByteArray> argBytes{QByteArray(KESTRIX_CLI_PATH)};
        for (const QString& a : args)
            argBytes.push_back(EncodeFileName(a));
        std::vector<char*> argv;
        for (QByteArray& a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envBytes{"HOME=" + EncodeFileName(home),
                                         "XDG_DATA_HOME=" + EncodeFileName(home + u"/data"_s),
                                         "LC_ALL=C.UTF-8"};
        for (char** e = environ; *e != nullptr; ++e)
            if (!QByteArray(*e).startsWith("HOME=") && !QByteArray(*e).startsWith("XDG_DATA_HOME=") &&
                !QByteArray(*e).startsWith("LC_ALL="))
                envBytes.emplace_back(*e);
        std::vector<char*> envp;
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~TPipedChild() {
        if (FRead >= 0)
            ::close(FRead);
    }
    pid_t Pid() const { return FPid; }
    // Reads until a whole line that begins with `prefix` has come (true) or the output ended.
    bool ReadUntilLine(const QByteArray& prefix) {
        for (;;) {
            const QByteArray text = QByteArray("\n") + FOut;
            const QByteArray needle = QByteArray("\n") + prefix;
            const qsizetype at = text.indexOf(needle);
            if (at >= 0 && text.indexOf('\n', at + 1) > 0)
                return true;
            if (!ReadSome())
                return false;
        }
    }
    // Reads to the end and waits for the child; its exit code, -2 when a signal ended it.
    int Finish() {
        while (ReadSome()) {
        }
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    const QByteArray& Out() const { return FOut; }

private:
    bool ReadSome() {
        char buffer[4096];
        ssize_t n;
        do
            n = ::read(FRead, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        FOut.append(buffer, n);
        return true;
    }

    int FRead = -1;
    pid_t FPid = -1;
    QByteArray FOut;
};

// SIGINT, SIGTERM and SIGHUP in the middle of a permanent delete: the item in hand ends, every
// finished line is printed, the count says it was interrupted, the exit code is 128 + the signal,
// and every file is either gone (with its line) or whole in its place, under its own name.
TEST_F(CliRunGuardTest, ASignalEndsTheActionCleanly) {
    constexpr int Files = 3600; // far more lines than a pipe holds, for three rounds
    MakePairs(Files);
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // Each round acts on the files the previous ones left.
        const int before = static_cast<int>(QDir(tree.path(u"dup"_s)).entryList(QDir::Files).size());
        ASSERT_GT(before, 900) << "too few files left for another round";
        const QString errFile = home.path(u"err%1.txt"_s.arg(round++));
        TPipedChild child(ScanArgs({u"--select"_s, u"oldest"_s, u"--action"_s, u"delete"_s, u"--apply"_s}),
                          home.path(), errFile);
        ASSERT_GT(child.Pid(), 0);
        // The first finished item: the action runs, and the pipe, unread from now on, holds it back.
        ASSERT_TRUE(child.ReadUntilLine("delete  "));
        ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
        const int exitCode = child.Finish();
        const QString out = QString::fromUtf8(child.Out());
        QFile err(errFile);
        ASSERT_TRUE(err.open(QIODevice::ReadOnly));
        EXPECT_EQ(exitCode, c.exitCode) << err.readAll().toStdString();

        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        const qsizetype deleted = std::count_if(lines.begin(), lines.end(),
                                                [](const QString& l) { return l.startsWith(u"delete  "_s); });
        const QRegularExpression last(u"^(\\d+) of (\\d+) files were deleted; interrupted; kestrix-cli undo "
                                      u"reverts it\\.$"_s);
        const auto match = last.match(lines.last());
        ASSERT_TRUE(match.hasMatch()) << lines.last().toStdString();
        EXPECT_EQ(match.captured(1).toInt(), deleted);
        EXPECT_EQ(match.captured(2).toInt(), before);
        EXPECT_LT(deleted, before);
        // Nothing half-done: the folder holds exactly the files not reported, whole.
        const QStringList left =
            QDir(tree.path(u"dup"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left.size(), before - deleted);
        for (const QString& name : left) {
            ASSERT_FALSE(name.startsWith(u'.')) << name.toStdString();
            EXPECT_EQ(ReadAll(tree.path(u"dup/"_s + name)), ReadAll(tree.path(u"keep/"_s + name)));
        }
    }
}

// RLIMIT_FSIZE no longer kills the program: a copy across file systems that outgrows it fails
// as its item (EFBIG) and the source stays.
TEST_F(CliRunGuardTest, AFileSizeLimitFailsTheItemInsteadOfKillingTheProgram) {
    TScratchMount target;
    if (!target.Ok())
        GTEST_SKIP() << target.SkipReason().toStdString();
    const QByteArray big(256 * 1024, 'b');
    tree.write(u"keep/big.bin"_s, big, 1'600'000'000);
    tree.write(u"dup/big.bin"_s, big, 1'700'000'000);
    MakePairs(1); // a result of one group alone selects nothing with "oldest"
    const TCliRun r = Run(
        ScanArgs({u"--select"_s, u"oldest"_s, u"--action"_s, u"move:"_s + target.path(), u"--apply"_s}), [] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(99);
        });
    EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(u"failed  "_s)) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(u"1 of 2 files were moved"_s)) << r.Out.toStdString();
    EXPECT_EQ(ReadAll(tree.path(u"dup/big.bin"_s)), big);
    EXPECT_TRUE(IsGone(target.path(u"big.bin"_s)));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

} // namespace
} // namespace kestrix::test
