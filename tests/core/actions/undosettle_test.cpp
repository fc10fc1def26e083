// Undo after kills and power cuts: journals and disk states built as the item protocol leaves them
// at each step, then one undo; the source must come back whole and nothing the action did not
// make may go.

#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/madefolders.h"
#include "core/actions/trash.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

// Uses lstat, so a link is described itself rather than its target. On failure it records a test
// failure and returns a zeroed stat.
struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// The path as the byte string the journal fields hold.
QByteArray Bytes(const QString& path) {
    return QFile::encodeName(path);
}

// The events of one item, written as the executor writes them.
class TItemJournal {
public:
    TItemJournal(const QString& journal, const QString& op) : FJournal(journal), FOp(op) {
        // The action's begin entry counts one item, and Add numbers that item 1.
        EXPECT_TRUE(FJournal.Begin(Entry([&](actions::TJournalEntry& x) {
            x.Action = u"act"_s;
            x.Operation = op;
            x.Count = 1;
        })));
    }
    void Add(const char* event, actions::TJournalEntry e) {
        e.Action = u"act"_s;
        e.Item = 1;
        e.Event = QString::fromLatin1(event);
        e.Operation = FOp;
        // ASSERT_TRUE in a void member ends only this call, and the test carries on with its
        // failure recorded.
        ASSERT_TRUE(FJournal.Append(e));
    }

private:
    actions::TActionJournal FJournal;
    QString FOp;
};

// Every entry, including hidden ones, sorted by name, so a leftover private file or folder shows
// in the comparison.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A cross-file-system move cut at each step after the copy was made. `sourceLeft`: the source
// still under its private name; else it was already unlinked and the copy is the only one.
// A file of the wanted name that the action did not make is never touched.
TEST(UndoSettles, CrossFileSystemMoveCutAfterTheCopy) {
    // AtTemp: the copy still has its temporary name. PlacedAtCollisionName: it was renamed to
    // "photo (2).jpg" and that was journaled. PlacedNotJournaled: the same rename, with no
    // "placed" event.
    enum class Copy { AtTemp, PlacedAtCollisionName, PlacedNotJournaled };
    struct Case {
        const char* name;
        Copy copy;
        bool sourceLeft;
    };
    for (const Case& c : {Case{"copy complete at temp, source unlinked (rename lost)", Copy::AtTemp, false},
                          Case{"copy placed, source unlinked, no done", Copy::PlacedAtCollisionName, false},
                          Case{"copy placed, final name not journaled", Copy::PlacedNotJournaled, false},
                          Case{"killed during the copy", Copy::AtTemp, true},
                          Case{"copy placed, source not yet unlinked", Copy::PlacedAtCollisionName, true}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TScratchMount mount;
        if (!mount.Ok())
            GTEST_SKIP() << mount.SkipReason().toStdString();
        const QByteArray content(200000, 'c');
        const QString source = tree.write(u"src/photo.jpg"_s, content);
        const QString hidden = tree.path(u"src/.kestrix-hidden-1"_s);
        const struct stat original = StatOf(source);
        const QString wanted = mount.path(u"photo.jpg"_s);
        // A file already at the wanted name with the same content, which the action did not make.
        // It must survive undo even though its bytes match the copy.
        const QString identical = wanted; // the kept copy, already in the target
        QFile::copy(source, identical);
        const QString temp = mount.path(u".kestrix-act-1.tmp"_s);
        // The wanted name is taken, so the copy goes to the clash name.
        const QString placed = mount.path(u"photo (2).jpg"_s);

        TItemJournal journal(tree.path(u"actions.jsonl"_s), u"move"_s);
        actions::TJournalEntry e;
        e.Source = Bytes(source);
        e.Dest = Bytes(wanted);
        e.Temp = Bytes(temp);
        e.Hidden = Bytes(hidden);
        // The source's device, inode and size let undo recognise the source under any name.
        e.Dev = original.st_dev;
        e.Ino = original.st_ino;
        e.Size = content.size();
        journal.Add("start", e);
        // As in the item protocol, the source first moves to its private name in its own folder,
        // and the journal then records "hidden".
        ASSERT_EQ(::rename(Bytes(source).constData(), Bytes(hidden).constData()), 0);
        journal.Add("hidden", e);
        QFile::copy(hidden, temp);
        const struct stat copy = StatOf(temp);
        // The copy's device and inode tell undo which file in the target the action made, as
        // opposed to the identical one.
        e.CreatedDev = copy.st_dev;
        e.CreatedIno = copy.st_ino;
        journal.Add("created", e);
        if (c.copy != Copy::AtTemp) {
            ASSERT_EQ(::rename(Bytes(temp).constData(), Bytes(placed).constData()), 0);
            if (c.copy == Copy::PlacedAtCollisionName)
                journal.Add("placed", Entry([&](actions::TJournalEntry& x) {
                                x.Dest = Bytes(placed);
                                x.CreatedDev = copy.st_dev;
                                x.CreatedIno = copy.st_ino;
                            }));
        }
        if (!c.sourceLeft) {
            // After this, the copy in the target is the only one holding the data, so undo must
            // copy it back before removing it.
            ASSERT_EQ(::unlink(Bytes(hidden).constData()), 0);
        }

        const actions::TUndoReport report = actions::UndoLastAction(tree.path(u"actions.jsonl"_s));
        ASSERT_EQ(report.Items.size(), 1u);
        EXPECT_TRUE(report.Items[0].Restored) << report.Items[0].Reason.toStdString();
        EXPECT_EQ(ReadAll(source), content);
        EXPECT_EQ(ReadAll(identical), content);
        // Only the file the test made stays in the target. The temporary copy and the placed copy
        // are both gone.
        EXPECT_EQ(Entries(mount.path()), QStringList{u"photo.jpg"_s});
        // The source is back under its own name and no private name is left.
        EXPECT_EQ(Entries(tree.path(u"src"_s)), QStringList{u"photo.jpg"_s});
    }
}

// One file system: a file under its private name, or already at its new name, by its inode.
TEST(UndoSettles, RenameAndMoveCutAtEachStep) {
    // Hidden: killed after the rename to the private name. WantedName: the file already has its
    // new name. CollisionName: the wanted name was taken and the file got " (2)".
    enum class At { Hidden, WantedName, CollisionName };
    for (const At at : {At::Hidden, At::WantedName, At::CollisionName}) {
        SCOPED_TRACE(static_cast<int>(at));
        TempTree tree;
        const QString source = tree.write(u"a/file.txt"_s, "mine");
        const QString other = tree.write(u"b/file.txt"_s, "someone else's"); // the wanted name, taken
        const QString hidden = tree.path(u"a/.kestrix-hidden-1"_s);
        const struct stat st = StatOf(source);
        TItemJournal journal(tree.path(u"actions.jsonl"_s), u"move"_s);
        // In the clash cases the journaled destination is the other person's file, which undo must
        // leave alone because its inode differs.
        const QString wanted = at == At::WantedName ? tree.path(u"b/new.txt"_s) : other;
        actions::TJournalEntry e;
        e.Source = Bytes(source);
        e.Dest = Bytes(wanted);
        e.Hidden = Bytes(hidden);
        e.Dev = st.st_dev;
        e.Ino = st.st_ino;
        // "mine" is four bytes.
        e.Size = 4;
        journal.Add("start", e);
        ASSERT_EQ(::rename(Bytes(source).constData(), Bytes(hidden).constData()), 0);
        journal.Add("hidden", e);
        if (at == At::WantedName) {
            ASSERT_EQ(::rename(Bytes(hidden).constData(), Bytes(wanted).constData()), 0);
        }
        if (at == At::CollisionName) {
            ASSERT_EQ(::rename(Bytes(hidden).constData(), Bytes(tree.path(u"b/file (2).txt"_s)).constData()),
                      0);
        }

        const actions::TUndoReport report = actions::UndoLastAction(tree.path(u"actions.jsonl"_s));
        ASSERT_EQ(report.Restored, 1) << (report.Items.empty() ? "" : report.Items[0].Reason.toStdString());
        EXPECT_EQ(ReadAll(source), "mine");
        // The other file at the wanted name keeps its contents.
        EXPECT_EQ(ReadAll(other), "someone else's");
        EXPECT_EQ(Entries(tree.path(u"a"_s)), QStringList{u"file.txt"_s});
        // The only entry left in b is the other file, so new.txt or "file (2).txt" has gone back
        // to a.
        EXPECT_EQ(Entries(tree.path(u"b"_s)), QStringList{u"file.txt"_s});
    }
}

// Killed between the trash information file and the rename: the source comes back from its
// private name and the information file (which names it) goes, by undo or by the next action.
TEST(UndoSettles, OrphanTrashInformationGoes) {
    for (const bool byUndo : {true, false}) {
        SCOPED_TRACE(byUndo ? "undo" : "next action");
        TempTree tree;
        const QString source = tree.write(u"a/file.txt"_s, "mine");
        const QString hidden = tree.path(u"a/.kestrix-hidden-1"_s);
        // The information file is written first and names the source, while the source is only
        // moved to its private name and never into files/.
        const QString info = tree.write(u"Trash/info/file.txt.trashinfo"_s,
                                        "[Trash Info]\nPath=" + actions::EncodeTrashPath(Bytes(source)) +
                                            "\nDeletionDate=2026-12-01T10:00:00\n");
        tree.mkdir(u"Trash/files"_s);
        const struct stat st = StatOf(source);
        {
            TItemJournal journal(tree.path(u"actions.jsonl"_s), u"trash"_s);
            actions::TJournalEntry e;
            e.Source = Bytes(source);
            e.Hidden = Bytes(hidden);
            e.Dev = st.st_dev;
            e.Ino = st.st_ino;
            e.Size = 4;
            journal.Add("start", e);
            ASSERT_EQ(::rename(Bytes(source).constData(), Bytes(hidden).constData()), 0);
            journal.Add("hidden", e);
            // The placed event names a file under files/ that was never made, together with the
            // information file.
            journal.Add("placed", Entry([&](actions::TJournalEntry& x) {
                            x.Dest = Bytes(tree.path(u"Trash/files/file.txt"_s));
                            x.TrashInfo = Bytes(info);
                        }));
        }
        if (byUndo) {
            EXPECT_EQ(actions::UndoLastAction(tree.path(u"actions.jsonl"_s)).Restored, 1);
            EXPECT_EQ(ReadAll(source), "mine");
        } else {
            // Beginning the next action must settle the earlier item on its own, without any undo.
            actions::TActionJournal next(tree.path(u"actions.jsonl"_s));
            ASSERT_TRUE(next.Begin(Entry([&](actions::TJournalEntry& x) {
                x.Action = u"next"_s;
                x.Operation = u"trash"_s;
            })));
        }
        // In both cases the information file no longer exists, because it names a file that was
        // never put in the trash.
        EXPECT_TRUE(IsGone(info));
    }
}

// A killed undo's private folder (with its partial copy) goes with the next undo.
TEST(UndoSettles, AKilledUndoLeavesNothingBehind) {
    TempTree tree;
    const QString source = tree.path(u"a/file.txt"_s);
    const QString moved = tree.write(u"b/file.txt"_s, "mine");
    // A private undo folder left by a killed undo, holding a partial copy ("mi" of the four-byte
    // "mine").
    const QString undoFolder = tree.mkdir(u"a/.kestrix-undo-4242-1.tmp"_s);
    tree.write(u"a/.kestrix-undo-4242-1.tmp/file.txt"_s, "mi");
    const struct stat st = StatOf(moved), folder = StatOf(undoFolder);
    {
        TItemJournal journal(tree.path(u"actions.jsonl"_s), u"rename"_s);
        actions::TJournalEntry e;
        e.Source = Bytes(source);
        e.Dest = Bytes(moved);
        e.Dev = st.st_dev;
        e.Ino = st.st_ino;
        e.Size = 4;
        journal.Add("start", e);
        // The rename itself finished, so this undo must bring b/file.txt back to a.
        journal.Add("done", e);
        // The undo-created event records the folder's identity, so the next undo can tell it is
        // its own and remove it.
        journal.Add("undo-created", Entry([&](actions::TJournalEntry& x) {
                        x.Temp = Bytes(undoFolder);
                        x.CreatedDev = folder.st_dev;
                        x.CreatedIno = folder.st_ino;
                    }));
    }
    EXPECT_EQ(actions::UndoLastAction(tree.path(u"actions.jsonl"_s)).Restored, 1);
    EXPECT_EQ(ReadAll(source), "mine");
    // The only entry left in a is the restored file, so the private folder and its partial copy
    // are gone.
    EXPECT_EQ(Entries(tree.path(u"a"_s)), QStringList{u"file.txt"_s});
}

// Folders a move made go with its undo when they are empty again; one that now holds a file of
// someone else stays, and so does every folder above it.
TEST(UndoSettles, FoldersTheActionMadeGoWhenEmpty) {
    TempTree tree;
    const QString source = tree.write(u"file.txt"_s, "mine");
    const struct stat st = StatOf(source);
    const QString moved = tree.path(u"t/made/deeper/file.txt"_s);
    {
        actions::TActionJournal journal(tree.path(u"actions.jsonl"_s));
        ASSERT_TRUE(journal.Begin(Entry([&](actions::TJournalEntry& x) {
            x.Action = u"act"_s;
            x.Operation = u"move"_s;
            x.Count = 1;
        })));
        // The folders each call makes are journaled under the action and item 1. The first call
        // makes t, t/made and t/made/deeper, and the second makes t/other.
        ASSERT_TRUE(actions::MakeFoldersJournaled(Bytes(tree.path(u"t/made/deeper"_s)), &journal, u"act"_s, 1)
                        .valid());
        ASSERT_TRUE(
            actions::MakeFoldersJournaled(Bytes(tree.path(u"t/other"_s)), &journal, u"act"_s, 1).valid());
        actions::TJournalEntry e;
        e.Action = u"act"_s;
        e.Item = 1;
        e.Event = u"start"_s;
        e.Operation = u"move"_s;
        e.Source = Bytes(source);
        e.Dest = Bytes(moved);
        e.Dev = st.st_dev;
        e.Ino = st.st_ino;
        e.Size = 4;
        ASSERT_TRUE(journal.Append(e));
        // A one-file-system move, done with a plain rename between its start and done events.
        ASSERT_EQ(::rename(Bytes(source).constData(), Bytes(moved).constData()), 0);
        e.Event = u"done"_s;
        ASSERT_TRUE(journal.Append(e));
    }
    // After the action, a file the action did not make goes into one of its folders.
    tree.write(u"t/other/theirs.txt"_s, "not ours");
    EXPECT_EQ(actions::UndoLastAction(tree.path(u"actions.jsonl"_s)).Restored, 1);
    EXPECT_EQ(ReadAll(source), "mine");
    // made and deeper are empty again and go. other holds the new file and stays, so t, which is
    // above it, stays too.
    EXPECT_EQ(Entries(tree.path(u"t"_s)), QStringList{u"other"_s});
}

} // namespace
} // namespace kestrix::test
