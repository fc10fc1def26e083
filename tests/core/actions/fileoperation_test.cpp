/*
 * Tests for TFileOperation, the queue that runs move, rename and delete items. Items are queued
 * with MoveItem, RenameItem, DeleteItem or AddItem, or pulled from a callback, and
 * PerformOperations then runs them in order, firing start, per-item pre and post, progress and
 * finish callbacks. The tests check the order and thread of those events, how the pull callback's
 * cookie advances, that Abort stops between items, and that a journal failure or a target folder
 * that cannot be made throws before any file changes. They also check that undo removes the
 * folders a move made, and how colliding names are numbered.
 */
#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
#include "core/actions/undo.h"
#include "core/platform/filenames.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TActionItem;
using actions::TFileOperation;
using actions::TFileOperationFlag;
using actions::TOperation;

// Two moves into a target two levels deep that does not exist yet: one start, then per item pre,
// post with result 0 and a progress step, then one finish with 0; allOnCaller stays true only if
// every callback ran on the thread owning the application object.
TEST(FileOperation, EventsRunOnTheCallersThreadInOrder) {
    TempTree tree;
    tree.write(u"a.txt"_s, "one");
    tree.write(u"b.txt"_s, "two");
    const QString target = tree.path(u"new/deeper"_s);
    TFileOperation op;
    op.Flags = TFileOperationFlag::fofNoConfirmation | TFileOperationFlag::fofNoMinimizeBox;
    QStringList events;
    bool allOnCaller = true;
    auto note = [&](const QString& text) {
        events << text;
        allOnCaller = allOnCaller && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    op.OnStartOperations = [&] {
        note(u"start"_s);
    };
    op.OnPreMoveItem = [&](quint32, const QString& item, const QString&, const QString&) {
        note(u"pre "_s + QFileInfo(item).fileName());
    };
    op.OnPostMoveItem = [&](quint32, const QString& item, const QString&, const QString&, int hr,
                            const QString&) {
        note(u"post "_s + QFileInfo(item).fileName() + u' ' + QString::number(hr));
    };
    // The callback gets total first and done second, and prints them as done/total, so the first
    // of two items gives "1/2".
    op.OnUpdateProgress = [&](quint32 total, quint32 done) {
        note(u"%1/%2"_s.arg(done).arg(total));
    };
    op.OnFinishOperations = [&](int hr) {
        note(u"finish "_s + QString::number(hr));
    };
    op.MoveItem(tree.path(u"a.txt"_s), target);
    op.MoveItem(tree.path(u"b.txt"_s), target);
    op.PerformOperations();
    EXPECT_EQ(events, (QStringList{u"start"_s, u"pre a.txt"_s, u"post a.txt 0"_s, u"1/2"_s, u"pre b.txt"_s,
                                   u"post b.txt 0"_s, u"2/2"_s, u"finish 0"_s}));
    EXPECT_TRUE(allOnCaller);
    EXPECT_EQ(ReadAll(target + u"/a.txt"_s), "one");
    EXPECT_EQ(ReadAll(target + u"/b.txt"_s), "two");
    EXPECT_FALSE(op.AnyOperationsAborted());
}

TEST(FileOperation, CallbackKeepsItsCookieAndEmptyRunsEndNormally) {
    TempTree tree;
    const QStringList names{u"1"_s, u"2"_s, u"3"_s};
    for (const QString& name : names)
        tree.write(name, name.toUtf8());
    TFileOperation op;
    std::vector<quint32> cookies;
    // The callback is asked for one item at a time. The cookie starts at 0, and each call that
    // fills the item and bumps the cookie yields a rename, "1" to "r1" and so on. The call with
    // cookie 3 sets no item and ends the run, so four calls are seen: 0, 1, 2, 3.
    op.PerformOperations([&](TFileOperation&, TActionItem& item, quint32& cookie) {
        cookies.push_back(cookie);
        if (cookie < static_cast<quint32>(names.size())) {
            item = SeenItem(TOperation::opRenameItem, tree.path(names[int(cookie)]), {},
                            u"r"_s + names[int(cookie)]);
            ++cookie;
        }
    });
    EXPECT_EQ(cookies, (std::vector<quint32>{0, 1, 2, 3}));
    for (const QString& name : names)
        EXPECT_EQ(ReadAll(tree.path(u"r"_s + name)), name.toUtf8());

    int finished = 0;
    op.OnFinishOperations = [&](int) {
        ++finished;
    };
    // Both empty runs still end normally: each fires OnFinishOperations once, so finished is 2,
    // and neither counts as aborted.
    op.PerformOperations();                                               // empty queue
    op.PerformOperations([](TFileOperation&, TActionItem&, quint32&) {}); // no item at once
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(op.AnyOperationsAborted());
}

// Abort is called from the post callback of the first rename, so only "0" becomes "moved0"; files
// 1 to 4 keep their names and the operation reports itself aborted.
TEST(FileOperation, AbortStopsBeforeTheNextItem) {
    TempTree tree;
    TFileOperation op;
    for (int i = 0; i < 5; ++i)
        op.RenameItem(tree.write(QString::number(i), "x"), u"moved"_s + QString::number(i));
    op.OnPostRenameItem = [&](quint32, const QString&, const QString&, int, const QString&) {
        op.Abort();
    };
    op.PerformOperations();
    EXPECT_TRUE(op.AnyOperationsAborted());
    EXPECT_TRUE(QFileInfo::exists(tree.path(u"moved0"_s)));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(QFileInfo::exists(tree.path(QString::number(i)))) << i;
}

// Sets or clears the immutable flag of a folder (as chattr +i); false when the file system has none.
bool SetImmutable(const QString& folder, bool on) {
    const int fd = ::open(EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so only the immutable bit changes; the set is tried only if
    // the read worked, and either ioctl failing gives false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// No journal, no action: when the journal cannot be opened or its begin record cannot be
// written, not one file is touched and no folder is made, and the failure names the journal.
TEST(FileOperation, AJournalThatCannotBeWrittenStopsTheActionBeforeAnyFile) {
    // Each case points the journal at a path that cannot take a begin record: a folder at the
    // journal path, a path inside an immutable folder, /dev/full, where writes fail, and a
    // read-only scratch mount.
    TempTree tree;
    TScratchMount readOnly("size=1m", MS_RDONLY);
    const QString immutable = tree.mkdir(u"immutable"_s);
    ASSERT_TRUE(SetImmutable(immutable, true)) << "the test folder's file system has no immutable flag";
    // The flag is cleared on every way out, since an immutable folder cannot be removed when the
    // temporary tree is cleaned up.
    const auto thaw = qScopeGuard([&] { SetImmutable(immutable, false); });
    struct Case {
        const char* what;
        QString journal;
    };
    std::vector<Case> cases{
        {"a folder in its place", tree.mkdir(u"journal/actions.jsonl"_s)},
        {"an immutable folder", immutable + u"/actions.jsonl"_s},
        {"a full disk", u"/dev/full"_s},
    };
    // Unlike the other setups, a missing read-only mount is recorded as a failure, and the
    // remaining cases still run.
    if (readOnly.Ok())
        cases.push_back({"a read-only mount", readOnly.path(u"actions.jsonl"_s)});
    else
        ADD_FAILURE() << "no read-only mount: " << readOnly.SkipReason().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString doomed = tree.write(u"doomed"_s, "keep me");
        const QString moved = tree.write(u"moved"_s, "keep me too");
        const QString target = tree.path(u"target"_s);
        TFileOperation op;
        op.JournalPath = c.journal;
        op.VerifyBeforeDelete = false;
        int events = 0;
        op.OnStartOperations = [&] {
            ++events;
        };
        op.OnItemDone = [&](const TActionItem&, const actions::TItemOutcome&) {
            ++events;
        };
        op.AddItem(SeenItem(TOperation::opDeleteItem, doomed));
        op.AddItem(SeenItem(TOperation::opMoveItem, moved, target));
        // PerformOperations must throw TJournalFailure whose text names the journal path and says
        // "Nothing was done"; a normal return is itself a failure.
        try {
            op.PerformOperations();
            ADD_FAILURE() << "the action ran without its journal";
        } catch (const actions::TJournalFailure& e) {
            const QString text = QString::fromStdString(e.what());
            EXPECT_TRUE(text.contains(c.journal) && text.contains(u"Nothing was done"_s)) << e.what();
        }
        // A count of 0 means neither OnStartOperations nor any OnItemDone ran, so the throw came
        // before the first item; the files below show no item was touched.
        EXPECT_EQ(events, 0);
        EXPECT_EQ(ReadAll(doomed), "keep me");
        EXPECT_EQ(ReadAll(moved), "keep me too");
        EXPECT_TRUE(IsGone(target));
    }
}

TEST(FileOperation, TheBeginRecordIsOnDiskBeforeTheFirstItem) {
    TempTree tree;
    const QString journal = tree.path(u"data/actions.jsonl"_s);
    TFileOperation op;
    op.JournalPath = journal;
    op.Flags = TFileOperationFlag::fofAllowUndo;
    // With fofAllowUndo and a trash environment, the deletes go to the trash folder under the tree
    // and are journaled as "trash".
    op.Trash = actions::TTrashEnv{EncodeFileName(tree.path(u"trash"_s)), ::getuid()};
    std::vector<actions::TJournalEntry> seenBeforeFirst;
    // On the first call only, before item a goes, the journal is read: it must hold exactly the
    // begin record, with a count of 2 and the same action id the operation reports afterwards.
    op.OnPreDeleteItem = [&](quint32, const QString&) {
        if (seenBeforeFirst.empty()) {
            QString error;
            seenBeforeFirst = actions::ReadJournal(journal, error);
        }
    };
    op.DeleteItem(tree.write(u"a"_s, "1"));
    op.DeleteItem(tree.write(u"b"_s, "2"));
    op.PerformOperations();
    ASSERT_EQ(seenBeforeFirst.size(), 1u);
    EXPECT_EQ(seenBeforeFirst[0].Event, u"begin"_s);
    EXPECT_EQ(seenBeforeFirst[0].Operation, u"trash"_s);
    EXPECT_EQ(seenBeforeFirst[0].Count, 2);
    EXPECT_EQ(seenBeforeFirst[0].Action, op.LastActionId());
}

TEST(FileOperation, AFolderThatCannotBeMadeFailsBeforeAnyItem) {
    TempTree tree;
    const QString blocker = tree.write(u"file"_s, "x");
    const QString source = tree.write(u"src"_s, "data");
    TFileOperation op;
    // The target path passes through a regular file, so its folder cannot be made;
    // PerformOperations throws std::system_error and the source keeps its data.
    op.MoveItem(source, blocker + u"/sub"_s);
    EXPECT_THROW(op.PerformOperations(), std::system_error);
    EXPECT_EQ(ReadAll(source), "data");
}

// The folders a move makes on its way are the action's own: undo takes them away again once they
// are empty, and leaves a folder that was there before.
TEST(FileOperation, UndoRemovesTheFoldersTheMoveMade) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    tree.mkdir(u"target"_s);
    const QString source = tree.write(u"src/a.txt"_s, "data");
    TFileOperation op;
    op.JournalPath = journal;
    // "target" exists beforehand, while "made" and "made/deeper" are created by the move; after
    // undo "made" is gone and "target" stays as a folder.
    op.AddItem(SeenItem(TOperation::opMoveItem, source, tree.path(u"target/made/deeper"_s)));
    op.PerformOperations();
    ASSERT_EQ(ReadAll(tree.path(u"target/made/deeper/a.txt"_s)), "data");

    const actions::TUndoReport report = actions::UndoLastAction(journal);
    EXPECT_EQ(report.Restored, 1) << report.Error.toStdString();
    EXPECT_EQ(ReadAll(source), "data");
    EXPECT_TRUE(IsGone(tree.path(u"target/made"_s)));
    EXPECT_TRUE(QFileInfo(tree.path(u"target"_s)).isDir());
}

// Collisions never replace: the newcomer gets "name (n).ext".
TEST(FileOperation, CollisionsGetNumberedNames) {
    struct Case {
        const char* name;
        const char* second;
    };
    // The number goes before the last extension only, "archive.tar.gz" giving "archive.tar
    // (2).gz"; a name with no extension, or one that starts with a dot, gets it at the end.
    for (const Case& c : {Case{"photo.jpg", "photo (2).jpg"}, Case{"archive.tar.gz", "archive.tar (2).gz"},
                          Case{"README", "README (2)"}, Case{".profile", ".profile (2)"}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString name = QString::fromUtf8(c.name);
        // The name and its "(2)" form are both taken, so the newcomer must land on the third name,
        // which is computed with CollisionName rather than written out.
        tree.write(u"dest/"_s + name, "old");
        tree.write(u"dest/"_s + QString::fromUtf8(c.second), "old2");
        const QString source = tree.write(u"src/"_s + name, "new");
        TFileOperation op;
        op.Flags = TFileOperationFlag::fofRenameOnCollision;
        op.AddItem(SeenItem(TOperation::opMoveItem, source, tree.path(u"dest"_s)));
        op.PerformOperations();
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + name)), "old");
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + QString::fromUtf8(c.second))), "old2");
        const QString third = QString::fromUtf8(platform::CollisionName(c.name, 3));
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + third)), "new");
        EXPECT_TRUE(IsGone(source));
    }
}

TEST(FileOperation, WithoutRenameOnCollisionATakenNameFails) {
    TempTree tree;
    const QString a = tree.write(u"a"_s, "A");
    tree.write(u"b"_s, "B");
    TFileOperation op;
    int result = 0;
    // Without fofRenameOnCollision the post callback gets the failure as an errno value, EEXIST
    // here, and both files keep their content.
    op.OnPostRenameItem = [&](quint32, const QString&, const QString&, int hr, const QString&) {
        result = hr;
    };
    op.AddItem(SeenItem(TOperation::opRenameItem, a, {}, u"b"_s));
    op.PerformOperations();
    EXPECT_EQ(result, EEXIST);
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(tree.path(u"b"_s)), "B");
}

} // namespace
} // namespace kestrix::test
