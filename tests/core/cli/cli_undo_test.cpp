/*
 * Checks the undo command of the command-line program against journals written by file operations.
 * Each test first performs an action, either in process through TFileOperation or by a scan with
 * --apply. It then runs "undo" and "undo --list" with a journal path, or with a data folder passed
 * through XDG_DATA_HOME. It checks the restored files, the report text and the exit code, and a
 * further undo after a finished or failed one must find nothing to do.
 */
#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
#include "core/platform/filenames.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

// Exit code (-2 on an abnormal exit) and standard output decoded as UTF-8; standard error is not
// kept.
struct TCliRun {
    int ExitCode = -1;
    QString Out;
};

// Given a data folder, the child gets the current environment plus XDG_DATA_HOME, so its default
// journal and trash lie inside the test tree. Otherwise it inherits the environment unchanged.
TCliRun RunCli(const QStringList& args, const QString& dataHome = {}) {
    QProcess p;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dataHome);
        p.setProcessEnvironment(env);
    }
    p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// A name that is no UTF-8 goes to the trash and comes back byte for byte.
TEST(CliUndo, ListsAndUndoesTheLastAction) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    // The name is built from raw bytes through DecodeFileName. The check below confirms that
    // EncodeFileName gives the same bytes back, 0xE9 included.
    const QString odd = tree.path(u"d/"_s) + DecodeFileName("caf\xe9.txt");
    tree.mkdir(u"d"_s);
    const QByteArray oddBytes = EncodeFileName(odd);
    ASSERT_TRUE(oddBytes.endsWith("caf\xe9.txt"));
    {
        // O_EXCL makes the test fail if the name already exists rather than writing over it.
        const int fd = ::open(oddBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "bytes", 5), 5);
        ::close(fd);
    }

    actions::TFileOperation op;
    op.JournalPath = journal;
    // Undo is allowed and the trash is a folder inside the tree, given as encoded path and the
    // current user id. The list below then reports the delete as one that can be undone.
    op.Flags = actions::TFileOperationFlag::fofAllowUndo;
    op.Trash = {EncodeFileName(tree.path(u"Trash"_s)), ::getuid()};
    op.AddItem(SeenItem(actions::TOperation::opDeleteItem, odd));
    op.PerformOperations();
    ASSERT_TRUE(IsGone(odd));

    // The list reports the action's kind, item counts and whether it can be undone.
    TCliRun list = RunCli({u"undo"_s, u"--list"_s, u"--journal"_s, journal});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_TRUE(list.Out.contains(u"trash: 1 item(s), 1 done, 0 failed, can be undone"_s))
        << list.Out.toStdString();

    TCliRun undo = RunCli({u"undo"_s, u"--journal"_s, journal});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    EXPECT_TRUE(undo.Out.contains(u"1 of 1 file was restored."_s)) << undo.Out.toStdString();
    // The file is read back through the decoded name, so a byte lost or changed in the name would
    // fail here.
    EXPECT_EQ(ReadAll(odd), "bytes");

    undo = RunCli({u"undo"_s, u"--journal"_s, journal});
    EXPECT_EQ(undo.ExitCode, 0);
    EXPECT_EQ(undo.Out, u"Nothing to undo.\n"_s);
    ::unlink(oddBytes.constData()); // QTemporaryDir cannot remove a name that is no UTF-8
}

// The rename of a to b is journaled. A new "a" written afterwards blocks the undo, which must
// leave both files as they are and exit with 1.
TEST(CliUndo, AnItemThatCannotComeBackMakesTheExitCodeNonZero) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const QString a = tree.write(u"a"_s, "old");
    actions::TFileOperation op;
    op.JournalPath = journal;
    op.AddItem(SeenItem(actions::TOperation::opRenameItem, a, {}, u"b"_s));
    op.PerformOperations();
    tree.write(u"a"_s, "newer");
    const TCliRun undo = RunCli({u"undo"_s, u"--journal"_s, journal});
    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_TRUE(undo.Out.contains(u"a file now occupies the old place"_s)) << undo.Out.toStdString();
    EXPECT_EQ(ReadAll(a), "newer");
    EXPECT_EQ(ReadAll(tree.path(u"b"_s)), "old");

    // Recorded as final: the list says why, and the next undo does not try again.
    const TCliRun list = RunCli({u"undo"_s, u"--list"_s, u"--journal"_s, journal});
    EXPECT_TRUE(list.Out.contains(
        u"1 not restored, cannot be undone (1 could not be restored: a file now occupies the old place)"_s))
        << list.Out.toStdString();
    EXPECT_EQ(RunCli({u"undo"_s, u"--journal"_s, journal}).Out, u"Nothing to undo.\n"_s);
}

// The user's data folder reached through a link (a moved home): files go to the trash and come
// back, the journal and the trash taken at their real places.
TEST(CliUndo, ADataFolderBehindALinkTrashesAndUndoes) {
    TempTree tree;
    tree.mkdir(u"real-data"_s);
    const QString data = tree.symlink(tree.path(u"real-data"_s), u"data"_s);
    const QString settings = tree.write(u"Kestrix.ini"_s, "");
    const QString keep = tree.write(u"files/keep/a.txt"_s, "hello", 1'600'000'000);
    const QString dup = tree.write(u"files/dup/a.txt"_s, "hello", 1'700'000'000);
    tree.write(u"files/keep/w.txt"_s, "world", 1'600'000'000);
    const QString dupW = tree.write(u"files/dup/w.txt"_s, "world", 1'700'000'000);
    // --select oldest with --action trash and --apply moves the newer copies under files/dup to
    // the trash in the data folder, and the files/keep copies stay.
    const TCliRun apply =
        RunCli({u"scan"_s, u"--settings"_s, settings, u"--no-skip-temp-files"_s, u"--select"_s, u"oldest"_s,
                u"--action"_s, u"trash"_s, u"--apply"_s, tree.path(u"files"_s)},
               data);
    ASSERT_EQ(apply.ExitCode, 0) << apply.Out.toStdString();
    EXPECT_TRUE(IsGone(dup));
    // The trash is read through the real folder, not through the link.
    EXPECT_EQ(ReadAll(tree.path(u"real-data/Trash/files/a.txt"_s)), "hello");
    EXPECT_EQ(ReadAll(tree.path(u"real-data/Trash/files/w.txt"_s)), "world");

    const TCliRun list = RunCli({u"undo"_s, u"--list"_s}, data);
    EXPECT_TRUE(list.Out.contains(u"can be undone"_s)) << list.Out.toStdString();
    const TCliRun undo = RunCli({u"undo"_s}, data);
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    EXPECT_TRUE(undo.Out.contains(u"2 of 2 files were restored."_s)) << undo.Out.toStdString();
    EXPECT_EQ(ReadAll(dup), "hello");
    EXPECT_EQ(ReadAll(dupW), "world");
    EXPECT_EQ(ReadAll(keep), "hello");
    // After the undo, the trash's files folder is empty again.
    EXPECT_TRUE(QDir(tree.path(u"real-data/Trash/files"_s)).isEmpty());
}

} // namespace
} // namespace kestrix::test
