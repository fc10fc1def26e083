#include "actions/fileoperation.h"
#include "core/actions/actionsupport.h"
#include "platform/filenames.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QProcess>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

struct TCliRun {
    int ExitCode = -1;
    QString Out;
};

TCliRun RunCli(const QStringList& args) {
    QProcess p;
    p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// A name that is no UTF-8 goes to the trash and comes back byte for byte.
TEST(CliUndo, ListsAndUndoesTheLastAction) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const QString odd = tree.path(u"d/"_s) + DecodeFileName("caf\xe9.txt");
    tree.mkdir(u"d"_s);
    const QByteArray oddBytes = EncodeFileName(odd);
    ASSERT_TRUE(oddBytes.endsWith("caf\xe9.txt"));
    {
        const int fd = ::open(oddBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "bytes", 5), 5);
        ::close(fd);
    }

    actions::TFileOperation op;
    op.JournalPath = journal;
    op.Flags = actions::TFileOperationFlag::fofAllowUndo;
    op.Trash = {EncodeFileName(tree.path(u"Trash"_s)), ::getuid()};
    op.AddItem(SeenItem(actions::TOperation::opDeleteItem, odd));
    op.PerformOperations();
    ASSERT_TRUE(IsGone(odd));

    TCliRun list = RunCli({u"undo"_s, u"--list"_s, u"--journal"_s, journal});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_TRUE(list.Out.contains(u"trash: 1 item(s), 1 done, 0 failed, can be undone"_s))
        << list.Out.toStdString();

    TCliRun undo = RunCli({u"undo"_s, u"--journal"_s, journal});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    EXPECT_TRUE(undo.Out.contains(u"1 of 1 file was restored."_s)) << undo.Out.toStdString();
    EXPECT_EQ(ReadAll(odd), "bytes");

    undo = RunCli({u"undo"_s, u"--journal"_s, journal});
    EXPECT_EQ(undo.ExitCode, 0);
    EXPECT_EQ(undo.Out, u"Nothing to undo.\n"_s);
    ::unlink(oddBytes.constData()); // QTemporaryDir cannot remove a name that is no UTF-8
}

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
}

} // namespace
} // namespace kestrix::test
