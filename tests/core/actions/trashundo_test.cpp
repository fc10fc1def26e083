/*
 * Checks undo of trashed items in cases where the trash no longer matches what the journal
 * recorded: an emptied trash, an empty or missing information file, a name shortened to fit, and a
 * bind mount. Each test runs real operations through TFileOperation with undo allowed, so the
 * journal is written as in normal use, changes the disk behind its back, and then calls
 * UndoLastAction. Actions reads the journal back as the list of actions, oldest first, to check
 * each action's undo state and text.
 */
#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
#include "core/actions/trash.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TOperation;

// Runs the items as one operation with undo allowed and renaming on clashes. It collects each
// item's outcome in the order OnItemDone reports them. The callback captures outcomes by
// reference, which is valid only while PerformOperations runs.
std::vector<actions::TItemOutcome> Perform(const QString& journal, const actions::TTrashEnv& env,
                                           const std::vector<actions::TActionItem>& items) {
    actions::TFileOperation op;
    op.JournalPath = journal;
    op.Flags = actions::TFileOperationFlag::fofAllowUndo | actions::TFileOperationFlag::fofRenameOnCollision;
    op.Trash = env;
    std::vector<actions::TItemOutcome> outcomes;
    op.OnItemDone = [&](const actions::TActionItem&, const actions::TItemOutcome& o) {
        outcomes.push_back(o);
    };
    for (const auto& item : items)
        op.AddItem(item);
    op.PerformOperations();
    return outcomes;
}

// Reads the journal and lists its actions, oldest first, failing the test if the journal cannot be
// read.
QList<actions::TJournalAction> Actions(const QString& journal) {
    QString error;
    const auto list = actions::ListActions(actions::ReadJournal(journal, error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return QList<actions::TJournalAction>(list.begin(), list.end());
}

// The trash emptied between two undos: the first reports the file as lost and records it, the
// second goes on to the action before.
TEST(TrashUndo, AnEmptiedTrashDoesNotStopTheNextUndo) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const actions::TTrashEnv env{QFile::encodeName(tree.path(u"Trash"_s)), ::getuid()};
    const QString a = tree.write(u"d/a.txt"_s, "A"), b = tree.write(u"d/b.txt"_s, "B");
    actions::TFileOperation rename;
    rename.JournalPath = journal;
    // The rename is journaled before the trash, so it is the older action and list[0].
    rename.AddItem(SeenItem(TOperation::opRenameItem, a, {}, u"a2.txt"_s));
    rename.PerformOperations();
    ASSERT_TRUE(Perform(journal, env, {SeenItem(TOperation::opDeleteItem, b)}).at(0).Succeeded());
    // Removing the whole trash folder loses the trashed file and its information file.
    ASSERT_TRUE(QDir(tree.path(u"Trash"_s)).removeRecursively());

    auto list = Actions(journal);
    ASSERT_EQ(list.size(), 2);
    // The trash action's state text already reports the lost file before any undo is tried.
    EXPECT_EQ(actions::UndoStateText(list[1]), u"cannot be undone (1 of 1 no longer in the trash)"_s);
    EXPECT_EQ(actions::UndoStateText(list[0]), u"can be undone"_s);

    actions::TUndoReport first = actions::UndoLastAction(journal);
    EXPECT_EQ(first.Failed, 1);
    ASSERT_EQ(first.Items.size(), 1u);
    EXPECT_EQ(first.Items[0].Reason, u"no longer in the trash"_s);
    list = Actions(journal);
    // A failed undo is written back to the journal, so the action's Undoable count drops to 0 and
    // the next undo skips it.
    EXPECT_EQ(list[1].Undoable, 0);
    EXPECT_EQ(actions::UndoStateText(list[1]),
              u"cannot be undone (1 could not be restored: no longer in the trash)"_s);

    actions::TUndoReport second = actions::UndoLastAction(journal);
    // The second undo reaches the rename, one action back, instead of stopping at the failed trash
    // action.
    EXPECT_EQ(second.ActionId, list[0].Id);
    EXPECT_EQ(second.Restored, 1);
    EXPECT_EQ(ReadAll(a), "A");
}

// A trashed file whose information file was emptied or lost comes back by the journal.
TEST(TrashUndo, AnEmptyOrMissingInformationFileIsNoObstacle) {
    // Both cases run on a fresh tree, so the first case leaves nothing behind for the second.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "missing" : "empty");
        TempTree tree;
        const QString journal = tree.path(u"actions.jsonl"_s);
        const actions::TTrashEnv env{QFile::encodeName(tree.path(u"Trash"_s)), ::getuid()};
        const QString a = tree.write(u"d/a.txt"_s, "A");
        const actions::TItemOutcome outcome =
            Perform(journal, env, {SeenItem(TOperation::opDeleteItem, a)}).at(0);
        ASSERT_TRUE(outcome.Succeeded());
        QFile info(outcome.TrashInfo);
        // resize(0) leaves an empty information file, and remove() leaves none. Either way the
        // journal still names the file's old place.
        ASSERT_TRUE(remove ? info.remove() : info.resize(0));
        const actions::TUndoReport report = actions::UndoLastAction(journal);
        EXPECT_EQ(report.Restored, 1) << (report.Items.empty() ? "" : report.Items[0].Reason.toStdString());
        EXPECT_EQ(ReadAll(a), "A");
        // Undo also takes away the emptied information file, so info/ ends up empty.
        EXPECT_TRUE(QDir(tree.path(u"Trash/info"_s)).isEmpty());
    }
}

// A name too long to take ".trashinfo" goes under a shortened trash name (never cut inside a
// character); the information file keeps the whole path, and undo brings the whole name back.
TEST(TrashUndo, LongNamesAreTrashedUnderAShortenedName) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const actions::TTrashEnv env{QFile::encodeName(tree.path(u"Trash"_s)), ::getuid()};
    // Each é is two UTF-8 bytes, so 120 of them plus "x.jpeg" make 240 + 6 = 246 bytes. Adding
    // ".trashinfo" would need 256 bytes, one more than a 255-byte name allows.
    const QString longName = QString(120, u'\u00e9') + u"x.jpeg"_s; // 246 bytes
    ASSERT_EQ(longName.toUtf8().size(), 246);
    const QString first = tree.write(u"d/"_s + longName, "first");
    const QString second = tree.write(u"e/"_s + longName, "second");
    const auto outcomes =
        Perform(journal, env,
                {SeenItem(TOperation::opDeleteItem, first), SeenItem(TOperation::opDeleteItem, second)});
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
        ASSERT_TRUE(o.Succeeded()) << o.Reason.toStdString();
        const QByteArray name = QFile::encodeName(QFileInfo(o.NewPath).fileName());
        // The trash name must leave room for the ten bytes of ".trashinfo".
        EXPECT_LE(name.size() + 10, 255);
        // Shortening cuts from the stem, so the extension is kept.
        EXPECT_TRUE(name.endsWith(".jpeg"));
        // A cut inside a two-byte character would not survive decoding and re-encoding unchanged.
        EXPECT_TRUE(QString::fromUtf8(name).toUtf8() == name); // whole characters
    }
    // Two items whose long names are the same still get distinct shortened names.
    EXPECT_NE(outcomes[0].NewPath, outcomes[1].NewPath);
    // The information file keeps the whole original path, even though the stored name is
    // shortened.
    EXPECT_EQ(actions::TrashInfoOriginalPath(QFile::encodeName(outcomes[1].TrashInfo)),
              QFile::encodeName(second));
    // Both items come back under their full names from the shortened trash names.
    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 2);
    EXPECT_EQ(ReadAll(first), "first");
    EXPECT_EQ(ReadAll(second), "second");
}

// A bind mount of the home trash's own file system: a rename cannot leave the mount, so the file
// goes to the mount's own top-folder trash, and comes back from there.
TEST(TrashUndo, ABindMountUsesItsOwnTopFolderTrash) {
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    QDir().mkpath(mount.path(u"data/sub"_s));
    QDir().mkpath(mount.path(u"bound"_s));
    // Binding data onto bound needs the right to mount, and the test asserts that the mount
    // worked.
    ASSERT_EQ(::mount(QFile::encodeName(mount.path(u"data"_s)).constData(),
                      QFile::encodeName(mount.path(u"bound"_s)).constData(), nullptr, MS_BIND, nullptr),
              0);
    // The home trash lies on the same file system as the bound folder, but a rename from a path
    // under bound to the home trash fails because the two are different mounts.
    const actions::TTrashEnv env{QFile::encodeName(mount.path(u"home/Trash"_s)), ::getuid()};
    const QString file = mount.path(u"bound/sub/file.txt"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("payload");
    }
    const QString journal = mount.path(u"actions.jsonl"_s);
    const actions::TItemOutcome outcome =
        Perform(journal, env, {SeenItem(TOperation::opDeleteItem, file)}).at(0);
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    // The bind mount's root counts as the top folder, so the item goes to bound/.Trash-<uid>.
    EXPECT_EQ(outcome.NewPath, mount.path(u"bound/.Trash-%1/files/file.txt"_s.arg(::getuid())));
    // The information file records the path under bound, which is the path the item was deleted
    // from.
    EXPECT_EQ(actions::TrashInfoOriginalPath(QFile::encodeName(outcome.TrashInfo)), QFile::encodeName(file));
    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 1);
    EXPECT_EQ(ReadAll(file), "payload");
    ::umount2(QFile::encodeName(mount.path(u"bound"_s)).constData(), MNT_DETACH);
}

} // namespace
} // namespace kestrix::test
