/*
 * Runs the real kestrix-cli through fork and execve, so the arguments can be raw bytes that are
 * not UTF-8, the environment is fixed, stdout can go to a file, to /dev/full or be closed, and a
 * hang is killed after a time limit. The tests check that output that cannot be written ends with
 * exit code 3, that settings and list files must be regular files under 16 MiB, that the compare
 * mode is settled before the masks that depend on it, and that exclusions from settings survive
 * folders on the command line. They also check that names that are not UTF-8 are used as they are,
 * that sizes parse the same in every locale and within bounds, and that usage mistakes give exit
 * code 2 or 1 with a message.
 */
#include "core/platform/filenames.h"
#include "support/tempdir.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Where the child's stdout goes.
enum class Sink { File, DevFull, Closed };

// ExitCode is -3 when the child ended without exiting, for example by a signal. Out is filled only
// for Sink::File; Err always comes from the stderr file.
struct RawRun {
    int ExitCode = -1; // -2: killed after the time limit (a hang)
    QByteArray Out;
    QString Err;
};

// Turns a name into the bytes the file system uses, so it can be passed to open, mkdir and execve.
QByteArray Bytes(const QString& name) {
    return EncodeFileName(name);
}

// Runs the real kestrix-cli with arguments given as bytes (names that are no UTF-8 included), its
// data folders in `home`, stdout to a file, to /dev/full or closed, and a time limit.
class CliRawTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;
    QList<QByteArray> ExtraEnv;
    QByteArray WorkDir; // the child's current folder; empty: this one

    // stdout and stderr go to files in `home`, which each run overwrites. The result is read from
    // them once the child has ended.
    RawRun Run(const QList<QByteArray>& args, Sink sink = Sink::File, int timeoutMs = 20000) {
        const QByteArray outPath = Bytes(home.path(u"stdout.txt"_s));
        const QByteArray errPath = Bytes(home.path(u"stderr.txt"_s));
        const QByteArray cli(KESTRIX_CLI_PATH);
        // argv points into argvBytes, which is not changed after this loop, so the pointers stay
        // valid until execve.
        std::vector<QByteArray> argvBytes{cli};
        for (const QByteArray& a : args)
            argvBytes.push_back(a);
        std::vector<char*> argv;
        for (QByteArray& a : argvBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Extra entries come first: the first of two equal names is the one a program sees.
        QList<QByteArray> envBytes = ExtraEnv;
        envBytes +=
            {"HOME=" + Bytes(home.path()), "XDG_DATA_HOME=" + Bytes(home.path(u"data"_s)),
             "XDG_DATA_DIRS=" + Bytes(home.path(u"shared"_s)), "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // Only the child runs this branch, and it ends in execve or _exit. 126 means the chdir
        // failed and 127 means execve failed, both apart from the 0–3 the CLI is expected to
        // return.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // stderr always goes to the file, even when stdout is closed, so the error about
            // standard output can be checked.
            const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            if (sink == Sink::Closed) {
                ::close(STDOUT_FILENO);
            } else {
                // Every write to /dev/full fails with "no space left on device".
                const int out = ::open(sink == Sink::DevFull ? "/dev/full" : outPath.constData(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(out, STDOUT_FILENO);
            }
            if (!WorkDir.isEmpty() && ::chdir(WorkDir.constData()) != 0)
                ::_exit(126);
            ::execve(cli.constData(), argv.data(), envp.data());
            ::_exit(127);
        }
        RawRun r;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Polls every 5 ms instead of blocking, so that a hang can be noticed. At the deadline the
        // child is killed and reaped, and the run counts as -2.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                r.ExitCode = -2;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (r.ExitCode != -2)
            r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        QFile out(QString::fromUtf8(outPath));
        // With /dev/full or a closed stdout the file may still hold an earlier run's output, so it
        // is read only for Sink::File.
        if (sink == Sink::File && out.open(QIODevice::ReadOnly))
            r.Out = out.readAll();
        QFile err(QString::fromUtf8(errPath));
        if (err.open(QIODevice::ReadOnly))
            r.Err = QString::fromUtf8(err.readAll());
        return r;
    }

    // Writes with open(2) on a byte name, because QFile takes its names as QString. A failed
    // ASSERT returns from this helper only, not from the test.
    static void WriteRaw(const QByteArray& name, const QByteArray& content) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size());
        ::close(fd);
    }

    QByteArray EmptySettings() { return Bytes(home.write(u"empty.ini"_s, {})); }

    // A little-endian byte order mark, then the string's UTF-16 code units as they lie in memory.
    static QByteArray Utf16Ini(const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    }

    // Two files with equal content, so they form one duplicate group.
    void TwoDuplicates() {
        tree.write(u"a.txt"_s, "same");
        tree.write(u"b.txt"_s, "same");
    }
};

TEST_F(CliRawTest, AnOutputThatCannotBeWrittenIsAFailure) {
    TwoDuplicates();
    // Contents repeat every 1000 files, so each of 1000 contents appears three times, giving the
    // large output that the size check below expects.
    for (int i = 0; i < 3000; ++i) // JSON far beyond one buffer
        tree.write(u"many/f%1.txt"_s.arg(i), QByteArray::number(i % 1000));
    const QByteArray settings = EmptySettings();
    const QByteArray root = Bytes(tree.path());
    const QList<QList<QByteArray>> commands{
        {"scan", "--settings", settings, "--no-skip-temp-files", root},
        {"scan", "--settings", settings, "--no-skip-temp-files", "--format", "json", root},
        {"scan", "--settings", settings, "--no-skip-temp-files", "--format", "csv", root},
        {"--help"},
        {"scan", "--help"},
        {"--version"},
        {"settings", "--settings", settings},
    };
    for (const QList<QByteArray>& args : commands) {
        const QString what = QString::fromUtf8(args.join(' '));
        const RawRun ok = Run(args, Sink::File);
        EXPECT_EQ(ok.ExitCode, 0) << what.toStdString() << ": " << ok.Err.toStdString();
        EXPECT_FALSE(ok.Out.isEmpty()) << what.toStdString();
        // The same command, with stdout first to /dev/full and then closed, must fail with exit
        // code 3 and say so on stderr.
        for (const Sink sink : {Sink::DevFull, Sink::Closed}) {
            const RawRun failed = Run(args, sink);
            EXPECT_EQ(failed.ExitCode, 3)
                << what.toStdString() << (sink == Sink::Closed ? " >&-" : " >/dev/full");
            EXPECT_TRUE(failed.Err.contains(u"Cannot write to standard output: "_s))
                << failed.Err.toStdString();
        }
    }
    // The JSON that did get out is whole.
    const RawRun json = Run(commands[1]);
    EXPECT_GT(json.Out.size(), 65536);
    EXPECT_TRUE(json.Out.contains("\"interrupted\": false,"));
    EXPECT_TRUE(json.Out.endsWith("]}\n"));
}

TEST_F(CliRawTest, SettingsAndListFilesMustBeRegularFilesOfSaneSize) {
    TwoDuplicates();
    const QByteArray root = Bytes(tree.path());
    const QByteArray fifo = Bytes(home.fifo(u"fifo"_s));
    const QByteArray folder = Bytes(home.mkdir(u"folder"_s));
    const QByteArray garbage =
        Bytes(home.write(u"garbage.ini"_s, QByteArray(3000, '\x01') + "\x02\xFF junk"));
    // One byte over the 16 MiB limit.
    const QByteArray big = Bytes(home.writeSized(u"big.ini"_s, (16 << 20) + 1, '['));
    // The empty list file also serves as the settings file in the list-file cases.
    const QByteArray list = Bytes(home.write(u"list.txt"_s, {}));
    const struct {
        QList<QByteArray> args;
        int exitCode;
        const char16_t* message;
    } cases[] = {
        {{"scan", "--settings", fifo, root}, 1, u"is not a regular file"},
        {{"scan", "--settings", "/dev/zero", root}, 1, u"is not a regular file"},
        {{"scan", "--settings", folder, root}, 1, u"is a folder"},
        {{"scan", "--settings", Bytes(home.path(u"missing.ini"_s)), root}, 1, u"does not exist"},
        {{"scan", "--settings", garbage, root}, 1, u"is not a settings file"},
        {{"scan", "--settings", big, root}, 1, u"is larger than 16 MiB"},
        {{"settings", "--settings", fifo}, 1, u"is not a regular file"},
        {{"scan", "--settings", list, "--list-file", fifo}, 1, u"is not a regular file"},
        {{"scan", "--settings", list, "--list-file", "/dev/zero"}, 1, u"is not a regular file"},
        {{"scan", "--settings", list, "--list-file", folder}, 1, u"is a folder"},
    };
    for (const auto& c : cases) {
        const QString what = QString::fromUtf8(c.args.join(' '));
        const RawRun r = Run(c.args, Sink::File, 10000);
        EXPECT_EQ(r.ExitCode, c.exitCode) << what.toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf16(c.message)))
            << what.toStdString() << ": " << r.Err.toStdString();
    }

    // At the default place a FIFO gives the built-in settings and a note, not a hang.
    home.fifo(u"data/Kestrix/Kestrix.ini"_s);
    const RawRun atDefault = Run({"scan", "--no-skip-temp-files", root}, Sink::File, 10000);
    EXPECT_EQ(atDefault.ExitCode, 0) << atDefault.Err.toStdString();
    EXPECT_TRUE(atDefault.Err.contains(u"Note: "_s) && atDefault.Err.contains(u"built-in settings"_s))
        << atDefault.Err.toStdString();
    EXPECT_TRUE(atDefault.Out.contains("Files scanned: 2\n"));
}

TEST_F(CliRawTest, TheModeIsChosenBeforeTheMasksThatDependOnIt) {
    TwoDuplicates();
    tree.write(u"c.mp3"_s, "song");
    tree.write(u"d.mp3"_s, "song");
    // A UTF-16 settings file that scans only *.txt files, with temporary files included and the
    // compare mode set to `mode`.
    const auto settings = [&](int mode) {
        return Bytes(
            home.write(u"mode%1.ini"_s.arg(mode),
                       Utf16Ini(u"[Exclude Files]\r\nSkipTempFiles=0\r\n[Masks]\r\nFileTypes=*.txt\r\n"
                                "[Compare Mode]\r\nCompareMode=%1\r\n"_s.arg(mode))));
    };
    const QByteArray root = Bytes(tree.path());

    // Music mode in the settings and --mode crc32: the file-mode masks apply.
    const RawRun crc = Run({"scan", "--settings", settings(3), "--mode", "crc32", root});
    EXPECT_EQ(crc.ExitCode, 0) << crc.Err.toStdString();
    EXPECT_TRUE(crc.Out.contains("a.txt") && !crc.Out.contains("c.mp3")) << crc.Out.toStdString();
    EXPECT_FALSE(crc.Err.contains(u"Note"_s));

    // E-mail mode cannot run here: an error naming it.
    const RawRun mail = Run({"scan", "--settings", settings(4), root});
    EXPECT_EQ(mail.ExitCode, 1);
    EXPECT_TRUE(mail.Err.contains(u"e-mail"_s)) << mail.Err.toStdString();
    // --mode overrides the mode from the settings, so the same file runs when it is given.
    EXPECT_EQ(Run({"scan", "--settings", settings(4), "--mode", "bytes", root}).ExitCode, 0);
}

TEST_F(CliRawTest, FoldersOnTheCommandLineKeepTheSettingsExcludeList) {
    TwoDuplicates();
    tree.write(u"skip/c.txt"_s, "same");
    tree.write(u"other/d.txt"_s, "same");
    // The exclude line is the UTF-8 mark, the skip/ folder's bytes and CRLF, written as uppercase
    // hex.
    const QString hex = QString::fromLatin1(
        QByteArray(QByteArray("\xEF\xBB\xBF") + Bytes(tree.path(u"skip"_s)) + QByteArray("\r\n"))
            .toHex()
            .toUpper());
    const QByteArray settings = Bytes(home.write(
        u"s.ini"_s, Utf16Ini(u"[Exclude Files]\r\nSkipTempFiles=0\r\n[Directories]\r\nExcludeLines="_s + hex +
                             u"\r\n"_s)));
    // skip/ is left out by the settings and other/ by --exclude-dir, so only a.txt and b.txt are
    // scanned.
    const RawRun r = Run(
        {"scan", "--settings", settings, "--exclude-dir", Bytes(tree.path(u"other"_s)), Bytes(tree.path())});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("Files scanned: 2\n")) << r.Out.toStdString();
}

TEST_F(CliRawTest, ArgumentsThatAreNoUtf8NameTheFilesTheyAre) {
    const QByteArray base = Bytes(tree.path());
    // Every name here holds a byte that is not valid UTF-8, so a round trip through QString would
    // name a different file.
    const QByteArray root = base + QByteArray("/r\xFF");
    const QByteArray logDir = base + QByteArray("/log\xFD");
    const QByteArray settings = base + QByteArray("/s\xFC.ini");
    const QByteArray list = base + QByteArray("/l\xFE.txt");
    const QByteArray fileA = root + QByteArray("/a.txt");
    const QByteArray fileB = root + QByteArray("/b\xFB.txt");
    ASSERT_EQ(::mkdir(root.constData(), 0700), 0);
    WriteRaw(fileA, "same");
    WriteRaw(fileB, "same");
    WriteRaw(settings, {});
    WriteRaw(list, fileA + '\n' + fileB + '\n');

    const RawRun walk =
        Run({"scan", "--settings", settings, "--no-skip-temp-files", "--log-dir", logDir, root});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Err.toStdString();
    EXPECT_TRUE(walk.Out.contains("Files scanned: 2\n")) << walk.Out.toStdString();
    // The output quotes the name in shell form, with each byte that is not UTF-8 written as
    // $'\ooo' in octal: \377 for 0xFF and \373 for 0xFB.
    const QByteArray quoted = QByteArray("'") + base + QByteArray("/r'$'\\377''/b'$'\\373''.txt'");
    EXPECT_TRUE(walk.Out.contains(quoted)) << walk.Out.toStdString();
    struct stat st {};
    // The log folder must be created under its exact byte name.
    EXPECT_EQ(::stat(logDir.constData(), &st), 0) << "the log went elsewhere";

    const RawRun fromList = Run({"scan", "--settings", settings, "--list-file", list, "--format", "csv"});
    EXPECT_EQ(fromList.ExitCode, 0) << fromList.Err.toStdString();
    EXPECT_TRUE(fromList.Out.contains(quoted))
        << "CSV shows the name as text does: " << fromList.Out.toStdString();

    // QTemporaryDir cannot remove names that are no UTF-8.
    if (DIR* dir = ::opendir(logDir.constData())) {
        while (const dirent* e = ::readdir(dir))
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        ::closedir(dir);
    }
    for (const QByteArray& name : {fileA, fileB, settings, list})
        ::unlink(name.constData());
    ::rmdir(logDir.constData());
    ::rmdir(root.constData());
}

TEST_F(CliRawTest, SizesAreExactAndTheSameInEveryLocale) {
    tree.writeSized(u"a/1500"_s, 1500);
    tree.writeSized(u"b/1500"_s, 1500);
    tree.writeSized(u"a/1600"_s, 1600);
    tree.writeSized(u"b/1600"_s, 1600);
    const QByteArray settings = EmptySettings();
    const QByteArray root = Bytes(tree.path());
    ExtraEnv = {"LC_ALL=de_DE.UTF-8"}; // "." groups thousands there
    const QList<QByteArray> base{"scan", "--settings", settings, "--no-skip-temp-files"};
    // The point is still read as a decimal point under the German locale. 1.5 × 1024 = 1536 lets
    // only the two 1600-byte files through.
    const RawRun german = Run(base + QList<QByteArray>{"--min-size", "1.500KB", root}); // 1536 bytes
    EXPECT_EQ(german.ExitCode, 0) << german.Err.toStdString();
    EXPECT_TRUE(german.Out.contains("Files scanned: 2\n")) << german.Out.toStdString();
    ExtraEnv.clear();

    const struct {
        const char* size;
        int exitCode;
        const char16_t* message;
    } cases[] = {
        {"999999999999999999", 0, u""},
        {"1000000000000000000", 1, u"Max File Size is too big"},
        {"976562500000000GB", 1, u"Max File Size is too big"},
        {"1"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0"
         "000000000000",
         1, u"Max File Size is too big"},
        {"1,5KB", 1, u"is not a size"},
        {"inf", 1, u"is not a size"},
        {"nan", 1, u"is not a size"},
        {"-1", 1, u"is not a size"},
    };
    for (const auto& c : cases) {
        // An empty expected message is contained in any text, so the first case checks only its
        // exit code.
        const RawRun r = Run(base + QList<QByteArray>{"--max-size", c.size, root});
        EXPECT_EQ(r.ExitCode, c.exitCode) << c.size << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf16(c.message))) << c.size << ": " << r.Err.toStdString();
    }
}

TEST_F(CliRawTest, UsageMistakesGetAnswers) {
    TwoDuplicates();
    // A folder named like an option, for the "--" check below.
    tree.write(u"--odd/c.txt"_s, "same");
    const QByteArray settings = EmptySettings();
    const QByteArray root = Bytes(tree.path());
    const QByteArray list = Bytes(home.write(u"list.txt"_s, Bytes(tree.path(u"a.txt"_s)) + "\n"));
    const struct {
        QList<QByteArray> args;
        int exitCode;
        const char16_t* message;
    } cases[] = {
        {{"scan", root, "--settings"}, 2, u"--settings: missing value"},
        {{"settings", "--settings"}, 2, u"--settings: missing value"},
        {{"scan", "--settings", settings, "--list-file", root}, 1, u"is a folder"},
        {{"scan", "--settings", settings, "--list-file", list, root}, 2, u"folders cannot be used"},
        {{"scan", "--settings", settings, "--list-file", list, "--include", "*.x"},
         2,
         u"--include cannot be used"},
        {{"scan", "--settings", settings, "--list-file", list, "--min-size", "1"},
         2,
         u"--min-size cannot be used"},
    };
    for (const auto& c : cases) {
        const RawRun r = Run(c.args);
        EXPECT_EQ(r.ExitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf16(c.message))) << r.Err.toStdString();
    }

    // "--" ends the options: a folder named like an option is searched.
    WorkDir = root;
    const RawRun dashed = Run({"scan", "--settings", settings, "--no-skip-temp-files", "--", "--odd", root});
    EXPECT_EQ(dashed.ExitCode, 0) << dashed.Err.toStdString();
    EXPECT_TRUE(dashed.Out.contains("Files scanned: 3\n")) << dashed.Out.toStdString();

    // A list line with a NUL would name another file: passed over, and the user is told.
    const QByteArray nulList =
        Bytes(home.write(u"nul.txt"_s, Bytes(tree.path(u"a.txt"_s)) + QByteArray("\0x\n", 3) +
                                           Bytes(tree.path(u"b.txt"_s)) + "\n"));
    const RawRun nul = Run({"scan", "--settings", settings, "--list-file", nulList});
    EXPECT_EQ(nul.ExitCode, 0) << nul.Err.toStdString();
    EXPECT_TRUE(nul.Err.contains(u"Note: 1 line of the list file holds a NUL byte"_s))
        << nul.Err.toStdString();
    EXPECT_TRUE(nul.Out.contains("Files scanned: 1\n")) << nul.Out.toStdString();

    // The help shows the defaults that apply without a settings file.
    const RawRun help = Run({"scan", "--help"});
    EXPECT_TRUE(help.Out.contains("compare mode (default crc32")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("--compare-file-ext / --no-compare-file-ext\n      name mode includes the "
                                  "extension (on)"));
    EXPECT_TRUE(help.Out.contains("--no-skip-compressed-files\n      leave out compressed files (off)"));
}

} // namespace
} // namespace kestrix::test
