/*
 * Runs the built kestrix-cli as a separate process for each case, with HOME set to a temporary
 * tree and an empty settings file passed in. Each run captures the exit code and both output
 * streams. The tests cover the file counts with hidden and temporary files skipped or searched,
 * exit code 1 with a message for bad input, exit code 2 for usage errors, and settings-file values
 * that flags can override. They also cover the daily log written under --log-dir, and --output
 * written into a FIFO or refused on a dangling link.
 */
#include "support/tempdir.h"

#include <future>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct CliResult {
    // Set to -2 when the process did not exit normally, for example when a signal ended it.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs kestrix-cli with an empty settings file of its own, so the user's settings never leak in.
class CliScanTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;

    // args is taken by value because --settings and its path are inserted at positions 1 and 2,
    // right after the subcommand. The empty settings file is created only when it is absent, so a
    // test that wrote its own file first keeps it.
    CliResult Run(QStringList args) {
        if (!QFile::exists(home.path(u"Kestrix.ini"_s)))
            home.write(u"Kestrix.ini"_s, {});
        args.insert(1, u"--settings"_s);
        args.insert(2, home.path(u"Kestrix.ini"_s));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        // Redirecting HOME keeps anything the program looks up under the home folder inside the
        // temporary tree.
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(CliScanTest, ScansAFolderAndPrintsTheStatistics) {
    tree.write(u"a.txt"_s, "same");
    tree.write(u"sub/b.txt"_s, "same");
    tree.write(u".hidden"_s, "same");
    // Only a.txt and sub/b.txt count, because .hidden is skipped by default; the second run adds
    // it, for a total of 3.
    const CliResult r = Run({u"scan"_s, u"--no-skip-temp-files"_s, tree.path()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(u"Files scanned: 2\n"_s)) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(u"Status: Search finished."_s));

    const CliResult withHidden =
        Run({u"scan"_s, u"--no-skip-temp-files"_s, u"--no-skip-hidden-files"_s, tree.path()});
    EXPECT_TRUE(withHidden.Out.contains(u"Files scanned: 3\n"_s)) << withHidden.Out.toStdString();
}

TEST_F(CliScanTest, ARootInATemporaryFolderIsNamedWhenItIsSkipped) {
    tree.write(u"a.txt"_s, "x"); // the tree lies in the temporary folder
    // Without --no-skip-temp-files the root itself is skipped; the run still exits 0, names the
    // root on stderr and scans no files.
    const CliResult skipped = Run({u"scan"_s, tree.path()});
    EXPECT_EQ(skipped.ExitCode, 0);
    EXPECT_TRUE(skipped.Err.contains(u"\"%1\" is not searched (Temporary Folder)"_s.arg(tree.path())))
        << skipped.Err.toStdString();
    EXPECT_TRUE(skipped.Out.contains(u"Files scanned: 0\n"_s));
    const CliResult searched = Run({u"scan"_s, u"--no-skip-temp-files"_s, tree.path()});
    EXPECT_FALSE(searched.Err.contains(u"is not searched"_s)) << searched.Err.toStdString();
}

TEST_F(CliScanTest, BadInputGetsAMessageAndExitOne) {
    tree.write(u"a.txt"_s, "x");
    tree.write(u"list.txt"_s, "x");
    const QString noPath = tree.path(u"missing"_s);
    const QString locked = tree.mkdir(u"locked"_s);
    // All permission bits are cleared so the folder cannot be read. They are restored at the end
    // so the temporary tree can be removed.
    QFile::setPermissions(locked, QFileDevice::Permissions{});
    const struct {
        QStringList args;
        const char16_t* message;
    } cases[] = {
        {{u"--min-size"_s, u"abc"_s}, u"is not a size"},
        {{u"--max-size"_s, u"12XB"_s}, u"is not a size"},
        {{u"--max-size"_s, u"2000000000GB"_s}, u"Max File Size is too big. Please, enter smaller number."},
        {{u"--min-size"_s, u"10KB"_s, u"--max-size"_s, u"1KB"_s},
         u"Min File Size is bigger than Max File Size. Please, fix this."},
        {{u"--max-size"_s, u"0"_s},
         u"Max File Size is set to 0, and option \"Skip Zero-Size Files\" is enabled."},
        {{u"--include"_s, u"*.a:b"_s}, u"Please remove following symbols from the mask"},
        {{u"--exclude"_s, u"*.tmp;*.*"_s}, u"Please, remove mask \"*.*\" from excluded file types."},
        {{u"--include"_s, u"*.c"_s, u"--exclude"_s, u"*.c"_s},
         u"File masks for INCLUDED and EXCLUDED file types are equal."},
    };
    // Each invalid size or mask combination must exit with code 1 and print its specific message
    // on stderr.
    for (const auto& c : cases) {
        const CliResult r = Run(QStringList{u"scan"_s} + c.args + QStringList{tree.path()});
        EXPECT_EQ(r.ExitCode, 1) << c.args.join(u' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf16(c.message))) << r.Err.toStdString();
    }
    const CliResult missing = Run({u"scan"_s, noPath});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains(u"does not exist"_s));
    if (::geteuid() != 0) { // root reads every folder
        // A missing root and an unreadable root are both input errors with exit code 1, not usage
        // errors.
        const CliResult unreadable = Run({u"scan"_s, locked});
        EXPECT_EQ(unreadable.ExitCode, 1);
        EXPECT_TRUE(unreadable.Err.contains(u"cannot be read"_s));
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(CliScanTest, UsageErrorsExitTwo) {
    // The cases are an unknown option, an unknown mode, a scan with no path and an unknown
    // subcommand; each must exit with code 2 and write something to stderr.
    for (const QStringList& args : {QStringList{u"scan"_s, u"--bogus"_s, tree.path()},
                                    QStringList{u"scan"_s, u"--mode"_s, u"fast"_s, tree.path()},
                                    QStringList{u"scan"_s}, QStringList{u"frobnicate"_s}}) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.Err.isEmpty());
    }
    EXPECT_EQ(Run({u"scan"_s, u"--help"_s}).ExitCode, 0);
}

TEST_F(CliScanTest, SettingsFileSuppliesWhatTheFlagsLeaveOut) {
    tree.write(u"a.txt"_s, "x");
    tree.write(u"b.jpg"_s, "x");
    // SkipTempFiles=0 lets the temporary tree be searched without the flag, and FileTypes=*.jpg
    // narrows the scan to b.jpg, giving a count of 1.
    const QByteArray ini = u"[Exclude Files]\r\nSkipTempFiles=0\r\n[Masks]\r\nFileTypes=*.jpg\r\n"_s.toUtf8();
    QString text = QString::fromUtf8(ini);
    // The settings are stored as two marker bytes followed by the raw UTF-16 code units of the
    // text, so the settings file is read in that encoding.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    home.write(u"Kestrix.ini"_s, utf16);
    const CliResult fromSettings = Run({u"scan"_s, tree.path()});
    EXPECT_TRUE(fromSettings.Out.contains(u"Files scanned: 1\n"_s)) << fromSettings.Out.toStdString();
    // An --include flag overrides the FileTypes mask from the file, so both files are counted.
    const CliResult flagWins = Run({u"scan"_s, u"--include"_s, u"*.*"_s, tree.path()});
    EXPECT_TRUE(flagWins.Out.contains(u"Files scanned: 2\n"_s)) << flagWins.Out.toStdString();
}

TEST_F(CliScanTest, LogDirGetsTheDaysLogWithTheSkippedFiles) {
    tree.write(u"a.txt"_s, "x");
    tree.write(u"empty.txt"_s, "");
    // The empty file is skipped as zero-size, and --log-events file-skipped makes that skip appear
    // in the log.
    const CliResult r = Run({u"scan"_s, u"--no-skip-temp-files"_s, u"--log-dir"_s, home.path(u"log"_s),
                             u"--log-events"_s, u"file-skipped"_s, tree.path()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList logs = QDir(home.path(u"log"_s)).entryList({u"*.log"_s});
    ASSERT_EQ(logs.size(), 1);
    QFile f(home.path(u"log/"_s) + logs.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The first two bytes are skipped, and the rest is read as UTF-16 code units.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(u"File Skipped  \t"_s + tree.path(u"empty.txt"_s) + u"\t[Zero-Size File]"_s));
    EXPECT_TRUE(text.contains(u"Scan Finished "_s));
}

// --output onto a FIFO feeds its reader and leaves the FIFO; onto a dangling link it is refused.
TEST_F(CliScanTest, OutputGoesIntoAPipeAndNeverReplacesALink) {
    tree.write(u"a.txt"_s, "same");
    tree.write(u"b.txt"_s, "same");
    const QString fifo = home.fifo(u"pipe"_s);
    // The reader opens the FIFO on another thread before the run, because opening a FIFO for
    // writing blocks until a reader has opened it.
    auto reader = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo, 30000); });
    const CliResult piped = Run(
        {u"scan"_s, u"--no-skip-temp-files"_s, u"--format"_s, u"csv"_s, u"--output"_s, fifo, tree.path()});
    EXPECT_EQ(piped.ExitCode, 0) << piped.Err.toStdString();
    EXPECT_TRUE(reader.get().contains("b.txt"));
    struct stat st {};
    // lstat checks the path itself, showing that the FIFO was written through and not replaced by
    // a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A link to nothing is neither replaced nor followed to create its target.
    const QString link = home.symlink(home.path(u"nowhere.csv"_s), u"out.csv"_s);
    const CliResult refused = Run({u"scan"_s, u"--no-skip-temp-files"_s, u"--output"_s, link, tree.path()});
    EXPECT_EQ(refused.ExitCode, 1); // a --output that cannot be written, as a missing folder
    EXPECT_TRUE(refused.Err.contains(u"Cannot write the results: cannot write "_s + link))
        << refused.Err.toStdString();
    // The link must remain a link, and its target must not have been created.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(home.path(u"nowhere.csv"_s)));
}

} // namespace
} // namespace kestrix::test
