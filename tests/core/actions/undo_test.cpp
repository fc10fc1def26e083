#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
#include "core/actions/pausehook.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TFileOperation;
using actions::TFileOperationFlag;
using actions::TOperation;

struct TRun {
    int failed = 0;
    std::vector<actions::TItemOutcome> outcomes;
};

TRun Perform(const QString& journal, const std::vector<actions::TActionItem>& items, bool trash,
             const actions::TTrashEnv& env = {}) {
    TFileOperation op;
    op.JournalPath = journal;
    op.Flags = TFileOperationFlag::fofRenameOnCollision;
    if (trash)
        op.Flags |= TFileOperationFlag::fofAllowUndo;
    op.Trash = env;
    TRun run;
    op.OnItemDone = [&](const actions::TActionItem&, const actions::TItemOutcome& outcome) {
        run.failed += !outcome.Succeeded();
        run.outcomes.push_back(outcome);
    };
    for (const auto& item : items)
        op.AddItem(item);
    op.PerformOperations();
    return run;
}

TEST(Undo, EveryKindComesBackAndPermanentDeletesAreNotUndoable) {
    TempTree tree;
    const QString journal = tree.path(u"data/actions.jsonl"_s);
    const actions::TTrashEnv env{QFile::encodeName(tree.path(u"home/Trash"_s)), ::getuid()};
    const QString a = tree.write(u"d/a.txt"_s, "A"), b = tree.write(u"d/b.txt"_s, "B"),
                  c = tree.write(u"d/c.txt"_s, "C"), gone = tree.write(u"d/gone.txt"_s, "G");
    tree.write(u"moved/b.txt"_s, "older B"); // the move picks "b (2).txt"

    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opDeleteItem, a)}, true, env).failed, 0);
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opMoveItem, b, tree.path(u"moved"_s))}, false).failed,
              0);
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opRenameItem, c, {}, u"c-renamed.txt"_s)}, false).failed,
              0);
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opDeleteItem, gone)}, false).failed, 0);
    EXPECT_EQ(ReadAll(tree.path(u"moved/b (2).txt"_s)), "B");

    QString error;
    const auto list = actions::ListActions(actions::ReadJournal(journal, error));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Operation, u"trash"_s);
    EXPECT_EQ(list[3].Operation, u"delete"_s);
    EXPECT_EQ(list[3].Undoable, 0);

    for (const char* expected : {"rename", "move", "trash"}) {
        SCOPED_TRACE(expected);
        const actions::TUndoReport report = actions::UndoLastAction(journal);
        EXPECT_EQ(report.Restored, 1);
        EXPECT_EQ(report.Failed, 0);
        EXPECT_TRUE(report.Error.isEmpty());
    }
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(b), "B");
    EXPECT_EQ(ReadAll(c), "C");
    EXPECT_EQ(ReadAll(tree.path(u"moved/b.txt"_s)), "older B");
    EXPECT_TRUE(QDir(tree.path(u"home/Trash/info"_s)).isEmpty());
    EXPECT_TRUE(QDir(tree.path(u"home/Trash/files"_s)).isEmpty());
    EXPECT_TRUE(actions::UndoLastAction(journal).ActionId.isEmpty()); // nothing left to undo
}

// A stop (a signal in the CLI) ends the undo after the item in hand; the items not reached stay
// as the action left them and the next undo restores them, not an older action.
TEST(Undo, AStoppedUndoLeavesTheRestForTheNextOne) {
    TempTree tree;
    const QString journal = tree.path(u"data/actions.jsonl"_s);
    tree.write(u"older/x"_s, "X");
    ASSERT_EQ(
        Perform(journal, {SeenItem(TOperation::opRenameItem, tree.path(u"older/x"_s), {}, u"y"_s)}, false)
            .failed,
        0);
    std::vector<actions::TActionItem> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(
            SeenItem(TOperation::opMoveItem, tree.write(u"d/%1"_s.arg(i), "m"), tree.path(u"to"_s)));
    ASSERT_EQ(Perform(journal, items, false).failed, 0);

    std::atomic<bool> stop{false};
    int undone = 0;
    {
        const TPauseHook hook([&](const std::string& step) {
            if (step == "undone" && ++undone == 2)
                stop = true;
        });
        const actions::TUndoReport first = actions::UndoLastAction(journal, {{}, &stop});
        EXPECT_TRUE(first.Interrupted);
        EXPECT_EQ(first.Planned, 5);
        EXPECT_EQ(first.Restored, 2);
        EXPECT_EQ(first.Items.size(), 2u);
    }
    EXPECT_EQ(QDir(tree.path(u"d"_s)).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(tree.path(u"to"_s)).entryList(QDir::Files).size(), 3);

    const actions::TUndoReport second = actions::UndoLastAction(journal);
    EXPECT_FALSE(second.Interrupted);
    EXPECT_EQ(second.Restored, 3);
    EXPECT_EQ(QDir(tree.path(u"d"_s)).entryList(QDir::Files).size(), 5);
    EXPECT_TRUE(QFileInfo::exists(tree.path(u"older/y"_s))) << "the older action was undone too early";
    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 1);
    EXPECT_EQ(ReadAll(tree.path(u"older/x"_s)), "X");
}

TEST(Undo, NeverReplacesAFileAtTheOldPlace) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const QString a = tree.write(u"a.txt"_s, "original");
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opRenameItem, a, {}, u"b.txt"_s)}, false).failed, 0);
    tree.write(u"a.txt"_s, "newer file");
    const actions::TUndoReport report = actions::UndoLastAction(journal);
    ASSERT_EQ(report.Items.size(), 1u);
    EXPECT_EQ(report.Failed, 1);
    EXPECT_EQ(report.Items[0].Reason, u"a file now occupies the old place"_s);
    EXPECT_EQ(ReadAll(a), "newer file");
    EXPECT_EQ(ReadAll(tree.path(u"b.txt"_s)), "original");
}

// Cancel ends an undo between two items; the next undo goes on with the same action.
TEST(Undo, CancelStopsBetweenItemsAndTheNextUndoRestoresTheRest) {
    TempTree tree;
    const QString journal = tree.path(u"data/actions.jsonl"_s);
    const actions::TTrashEnv env{QFile::encodeName(tree.path(u"home/Trash"_s)), ::getuid()};
    std::vector<actions::TActionItem> items;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << tree.write(u"d/f%1.txt"_s.arg(i), QByteArray::number(i));
        items.push_back(SeenItem(TOperation::opDeleteItem, files.back()));
    }
    ASSERT_EQ(Perform(journal, items, true, env).failed, 0);
    const auto present = [&files] {
        return std::count_if(files.begin(), files.end(), [](const QString& f) { return QFile::exists(f); });
    };
    ASSERT_EQ(present(), 0);

    std::atomic<bool> cancel{false};
    std::vector<std::pair<int, int>> seen;
    const actions::TUndoControl control{[&](int done, int total) {
                                            seen.emplace_back(done, total);
                                            cancel = done == 2;
                                        },
                                        &cancel};
    const actions::TUndoReport first = actions::UndoLastAction(journal, control);
    EXPECT_TRUE(first.Interrupted);
    EXPECT_EQ(first.Planned, 6);
    EXPECT_EQ(first.Restored, 2);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}}));
    EXPECT_EQ(present(), 2);

    const actions::TUndoReport rest = actions::UndoLastAction(journal);
    EXPECT_EQ(rest.ActionId, first.ActionId);
    EXPECT_FALSE(rest.Interrupted);
    EXPECT_EQ(rest.Planned, 4);
    EXPECT_EQ(rest.Restored, 4);
    EXPECT_EQ(present(), 6);
    EXPECT_TRUE(QDir(tree.path(u"home/Trash/files"_s)).isEmpty());
}

TEST(CrossFileSystemMove, CopiesVerifiesKeepsTimesAndUndoes) {
    TempTree tree;
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString journal = tree.path(u"actions.jsonl"_s);
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 1000);
    const QString source = tree.write(u"photo.jpg"_s, content, 1300000000);
    ::chmod(QFile::encodeName(source).constData(), 0640);
    const TRun run =
        Perform(journal, {SeenItem(TOperation::opMoveItem, source, mount.path(u"new"_s))}, false);
    ASSERT_EQ(run.failed, 0);
    const QString moved = mount.path(u"new/photo.jpg"_s);
    EXPECT_EQ(ReadAll(moved), content);
    EXPECT_EQ(QFileInfo(moved).lastModified().toSecsSinceEpoch(), 1300000000);
    struct stat st {};
    ::stat(QFile::encodeName(moved).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(IsGone(source));
    EXPECT_EQ(QDir(mount.path(u"new"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 1);
    EXPECT_EQ(ReadAll(source), content);
    EXPECT_TRUE(IsGone(moved));
}

// A target that cannot take the file leaves the source as it was and no copy behind.
TEST(CrossFileSystemMove, FullOrReadOnlyTargetLosesNothing) {
    struct Case {
        const char* options;
        unsigned long flags;
        int error;
    };
    for (const Case& c : {Case{"size=64k", 0, ENOSPC}, Case{"size=1m", MS_RDONLY, EROFS}}) {
        SCOPED_TRACE(c.options);
        TempTree tree;
        TScratchMount mount(c.options, c.flags);
        if (!mount.Ok())
            GTEST_SKIP() << mount.SkipReason().toStdString();
        const QByteArray content(200000, 'p');
        const QString source = tree.write(u"big.bin"_s, content);
        actions::TActionItem item = SeenItem(TOperation::opMoveItem, source, mount.path());
        const TRun run = Perform(tree.path(u"actions.jsonl"_s), {item}, false);
        ASSERT_EQ(run.outcomes.size(), 1u);
        EXPECT_EQ(run.outcomes[0].Error, c.error) << run.outcomes[0].Reason.toStdString();
        EXPECT_EQ(ReadAll(source), content);
        EXPECT_TRUE(
            QDir(mount.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace
} // namespace kestrix::test
