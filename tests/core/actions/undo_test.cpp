/*
 * Checks that each kind of file action comes back with UndoLastAction and that a delete without
 * undo is never offered. Perform runs items through TFileOperation, which writes the journal. Its
 * trash flag turns on undo-allowed mode, so a delete goes to the trash. Undo must never replace a
 * file that now sits at the old place. Two cross-file-system tests use a scratch mount: a move
 * there must copy the data, mode and modification time and can be undone, and a target that is
 * full or read-only must keep the source and be left empty.
 */
#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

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

// The count of failed items and every outcome, in the order they were reported.
struct TRun {
    int failed = 0;
    std::vector<actions::TItemOutcome> outcomes;
};

// Renaming on clashes is always on. The trash argument only adds fofAllowUndo, which makes a
// delete go to the trash. Without it, a delete is permanent.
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
    // Each Perform call writes another action to the same journal, in order.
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
    // Without allow-undo this delete is permanent, so it is journaled as "delete" with Undoable 0.
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opDeleteItem, gone)}, false).failed, 0);
    EXPECT_EQ(ReadAll(tree.path(u"moved/b (2).txt"_s)), "B");

    QString error;
    const auto list = actions::ListActions(actions::ReadJournal(journal, error));
    ASSERT_EQ(list.size(), 4u);
    // The actions are listed oldest first, so the first trash is list[0] and the permanent delete
    // is list[3].
    EXPECT_EQ(list[0].Operation, u"trash"_s);
    EXPECT_EQ(list[3].Operation, u"delete"_s);
    EXPECT_EQ(list[3].Undoable, 0);

    // Each call undoes the newest action that can still be undone, skipping the permanent delete:
    // first the rename, then the move, then the trash. The strings only label the trace.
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
    // Undoing the move takes only b (2).txt back. The older b.txt that was already there stays.
    EXPECT_EQ(ReadAll(tree.path(u"moved/b.txt"_s)), "older B");
    // Restoring from the trash removes both the stored file and its information file.
    EXPECT_TRUE(QDir(tree.path(u"home/Trash/info"_s)).isEmpty());
    EXPECT_TRUE(QDir(tree.path(u"home/Trash/files"_s)).isEmpty());
    // An empty ActionId means there is nothing left to undo.
    EXPECT_TRUE(actions::UndoLastAction(journal).ActionId.isEmpty()); // nothing left to undo
}

TEST(Undo, NeverReplacesAFileAtTheOldPlace) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const QString a = tree.write(u"a.txt"_s, "original");
    ASSERT_EQ(Perform(journal, {SeenItem(TOperation::opRenameItem, a, {}, u"b.txt"_s)}, false).failed, 0);
    // A new file now takes the name the rename freed.
    tree.write(u"a.txt"_s, "newer file");
    const actions::TUndoReport report = actions::UndoLastAction(journal);
    ASSERT_EQ(report.Items.size(), 1u);
    // The item fails instead of overwriting, and both files keep their contents.
    EXPECT_EQ(report.Failed, 1);
    EXPECT_EQ(report.Items[0].Reason, u"a file now occupies the old place"_s);
    EXPECT_EQ(ReadAll(a), "newer file");
    EXPECT_EQ(ReadAll(tree.path(u"b.txt"_s)), "original");
}

TEST(CrossFileSystemMove, CopiesVerifiesKeepsTimesAndUndoes) {
    TempTree tree;
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString journal = tree.path(u"actions.jsonl"_s);
    // The content depends on each byte's offset rather than being one repeated byte, so a copy
    // that misplaces data fails the comparison.
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 1000);
    // The old modification time shows whether the copy kept the source's time.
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
    // Exactly one file in the target means no temporary copy was left there.
    EXPECT_EQ(QDir(mount.path(u"new"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Undo copies the file back across file systems and removes the moved copy.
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
    // 200000 bytes cannot fit a 64 KiB mount, so the copy fails with ENOSPC. A read-only mount
    // refuses it with EROFS.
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
        // The item's Error carries the system error of the failed copy.
        EXPECT_EQ(run.outcomes[0].Error, c.error) << run.outcomes[0].Reason.toStdString();
        EXPECT_EQ(ReadAll(source), content);
        // The listing includes hidden names, so a temporary copy left behind would also fail the
        // check.
        EXPECT_TRUE(
            QDir(mount.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace
} // namespace kestrix::test
