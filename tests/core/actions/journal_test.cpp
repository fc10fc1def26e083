#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/fileoperation.h"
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

using actions::TOperation;

int Rename(const QString& journal, const QString& path, const QString& newName) {
    actions::TFileOperation op;
    op.JournalPath = journal;
    int failed = 0;
    op.OnItemDone = [&](const actions::TActionItem&, const actions::TItemOutcome& o) {
        failed += !o.Succeeded();
    };
    op.AddItem(SeenItem(TOperation::opRenameItem, path, {}, newName));
    op.PerformOperations();
    return failed;
}

QStringList ActionFiles(const QString& journal) {
    return QDir(actions::JournalFolder(journal)).entryList(QDir::Files, QDir::Name);
}

void Age(const QString& path, int days) {
    const struct timespec times[2] = {{::time(nullptr) - days * 86400L, 0},
                                      {::time(nullptr) - days * 86400L, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Every field comes back from its line as it went in: texts that JSON must escape, paths that are
// no UTF-8, identities beyond 2^53 and sizes beyond 32 bits.
TEST(ActionJournal, ALineKeepsEveryField) {
    actions::TJournalEntry e;
    e.Action = u"20261214T065330123-ab"_s;
    e.Item = 123456;
    e.Event = u"failed"_s;
    e.Operation = u"move"_s;
    e.Source = QByteArray("/d/quote\"back\\slash tab\t\xff\xfe.dat");
    e.Dest = QByteArray("/t/\xc3\xa4%20 name");
    e.TrashInfo = "/h/Trash/info/x.trashinfo";
    e.Temp = "/t/.kestrix-1.tmp";
    e.Hidden = "/d/.kestrix-1.hide";
    e.Dev = 18446744073709551615ULL;
    e.Ino = 9007199254740993ULL;
    e.CreatedDev = 2049;
    e.CreatedIno = 1ULL << 60;
    e.Count = 50000;
    e.Size = 5LL << 32;
    e.Time = u"2026-12-14T06:53:30.123Z"_s;
    e.Reason = u"\"quoted\" \\ line\nbreak \u00e4\u20ac \U0001F600 \x01"_s;
    const QByteArray line = actions::JournalLine(e);
    ASSERT_TRUE(line.endsWith('\n'));
    ASSERT_EQ(line.count('\n'), 1) << line.toStdString();
    actions::TJournalEntry back;
    ASSERT_TRUE(actions::ParseJournalLine(line.chopped(1), back)) << line.toStdString();
    EXPECT_EQ(back.Action, e.Action);
    EXPECT_EQ(back.Item, e.Item);
    EXPECT_EQ(back.Event, e.Event);
    EXPECT_EQ(back.Operation, e.Operation);
    EXPECT_EQ(back.Source, e.Source);
    EXPECT_EQ(back.Dest, e.Dest);
    EXPECT_EQ(back.TrashInfo, e.TrashInfo);
    EXPECT_EQ(back.Temp, e.Temp);
    EXPECT_EQ(back.Hidden, e.Hidden);
    EXPECT_EQ(back.Dev, e.Dev);
    EXPECT_EQ(back.Ino, e.Ino);
    EXPECT_EQ(back.CreatedDev, e.CreatedDev);
    EXPECT_EQ(back.CreatedIno, e.CreatedIno);
    EXPECT_EQ(back.Count, e.Count);
    EXPECT_EQ(back.Size, e.Size);
    EXPECT_EQ(back.Time, e.Time);
    EXPECT_EQ(back.Reason, e.Reason);
}

// An action whose lines are more than 64 MB (long lines, as thousands of long paths make them):
// every item comes back, not only those near the end of the journal. Written in the journal's
// earlier single-file form, which is still read.
TEST(ActionJournal, AnActionBeyond64MBIsReadWhole) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const int items = 40;
    const QString pad = QString(1 << 20, u'p'); // 1 MiB of reason text per line
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= items; ++i) {
        const QString from = tree.path(u"f%1.txt"_s.arg(i)), to = tree.path(u"g%1.txt"_s.arg(i));
        tree.write(u"g%1.txt"_s.arg(i), QByteArray::number(i));
        actions::TJournalEntry e;
        e.Action = u"big"_s;
        e.Item = i;
        e.Operation = u"rename"_s;
        e.Source = QFile::encodeName(from);
        e.Dest = QFile::encodeName(to);
        e.Size = QByteArray::number(i).size();
        e.Time = u"2026-12-01T10:00:00.000Z"_s;
        for (const char* event : {"start", "done"}) {
            e.Event = QString::fromLatin1(event);
            e.Reason = pad;
            file.write(actions::JournalLine(e));
        }
    }
    file.close();
    ASSERT_GT(file.size(), 64LL << 20);

    const actions::TUndoReport report = actions::UndoLastAction(journal);
    EXPECT_EQ(report.Restored, items);
    EXPECT_EQ(report.Failed, 0);
    for (int i = 1; i <= items; ++i)
        EXPECT_EQ(ReadAll(tree.path(u"f%1.txt"_s.arg(i))), QByteArray::number(i)) << i;
}

// A torn last line (a power cut in the middle of a write) does not swallow the next line.
TEST(ActionJournal, ATornLastLineIsEndedBeforeTheNextOne) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const QString a = tree.write(u"a.txt"_s, "A");
    ASSERT_EQ(Rename(journal, a, u"b.txt"_s), 0);
    const QStringList files = ActionFiles(journal);
    ASSERT_EQ(files.size(), 1);
    QFile action(actions::JournalFolder(journal) + u'/' + files[0]);
    ASSERT_TRUE(action.open(QIODevice::Append));
    action.write(R"({"action":"x","item":1,"ev)");
    action.close();

    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 1);
    EXPECT_EQ(ReadAll(a), "A");
    QString error;
    const auto list = actions::ListActions(actions::ReadJournal(journal, error));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Undone, 1);
    EXPECT_TRUE(actions::UndoLastAction(journal).ActionId.isEmpty());
}

// A line left for later goes out before the next one, in order, and is not lost when the journal
// is closed without another line (an action ended by an exception).
TEST(ActionJournal, LinesLeftForLaterKeepTheirOrder) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    const auto event = [](const char* name) {
        return Entry([&](actions::TJournalEntry& x) {
            x.Action = u"a"_s;
            x.Operation = u"delete"_s;
            x.Event = QString::fromLatin1(name);
        });
    };
    const auto events = [&] {
        QString error;
        QStringList names;
        for (const actions::TJournalEntry& e : actions::ReadJournal(journal, error))
            names << e.Event;
        return names;
    };
    {
        actions::TActionJournal writer(journal);
        ASSERT_TRUE(writer.Begin(event("begin")));
        writer.AppendLater(event("hidden"));
        EXPECT_EQ(events(), QStringList{u"begin"_s});
        ASSERT_TRUE(writer.Append(event("start")));
        EXPECT_EQ(events(), (QStringList{u"begin"_s, u"hidden"_s, u"start"_s}));
        writer.AppendLater(event("done"));
        ASSERT_TRUE(writer.WritePending());
        EXPECT_EQ(events().size(), 4);
        writer.AppendLater(event("failed"));
    }
    EXPECT_EQ(events(), (QStringList{u"begin"_s, u"hidden"_s, u"start"_s, u"done"_s, u"failed"_s}));
}

// Old actions go by age and by size, as whole actions, oldest first; the newest always stays.
TEST(ActionJournal, PrunesOldActionsButNeverTheNewest) {
    TempTree tree;
    const QString journal = tree.path(u"actions.jsonl"_s);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Rename(journal, tree.write(u"f%1"_s.arg(i), "x"), u"g%1"_s.arg(i)), 0);
    QStringList files = ActionFiles(journal);
    ASSERT_EQ(files.size(), 4);
    const QString folder = actions::JournalFolder(journal) + u'/';
    Age(folder + files[0], 100);
    Age(folder + files[1], 100);

    EXPECT_EQ(actions::PruneJournal(journal, {.MaxAgeDays = 90, .MaxBytes = 0}), 2);
    EXPECT_EQ(ActionFiles(journal), files.mid(2));
    EXPECT_EQ(actions::PruneJournal(journal, {.MaxAgeDays = 0, .MaxBytes = 1}), 1);
    EXPECT_EQ(ActionFiles(journal), files.mid(3));
    Age(folder + files[3], 1000);
    EXPECT_EQ(actions::PruneJournal(journal, {.MaxAgeDays = 1, .MaxBytes = 1}), 0);
    // The newest can still be undone.
    EXPECT_EQ(actions::UndoLastAction(journal).Restored, 1);
    EXPECT_EQ(ReadAll(tree.path(u"f3"_s)), "x");

    // A new action prunes by the limits it was given.
    Age(folder + files[3], 100);
    actions::TActionJournal writer(journal, {.MaxAgeDays = 30, .MaxBytes = 0});
    ASSERT_TRUE(writer.Begin(Entry([&](actions::TJournalEntry& x) {
        x.Action = u"next"_s;
        x.Operation = u"trash"_s;
    })));
    EXPECT_EQ(ActionFiles(journal).size(), 1);
}

// Nothing may be touched unless the begin record is on disk: a journal that cannot be made says so.
TEST(ActionJournal, BeginFailsWhenTheJournalCannotBeWritten) {
    TempTree tree;
    tree.mkdir(u"folder-in-its-place.jsonl"_s);
    tree.write(u"file-in-its-folder.jsonl.d"_s, "");
    for (const QString& name : {u"folder-in-its-place.jsonl"_s, u"file-in-its-folder.jsonl.d"_s}) {
        SCOPED_TRACE(name.toStdString());
        actions::TActionJournal journal(tree.path(name).chopped(name.endsWith(u".d"_s) ? 2 : 0));
        EXPECT_FALSE(journal.IsOpen());
        EXPECT_FALSE(journal.Error().isEmpty());
        EXPECT_FALSE(journal.Begin(Entry([&](actions::TJournalEntry& x) {
            x.Action = u"a"_s;
            x.Operation = u"trash"_s;
        })));
    }
}

// The data folder reached through a link: the journal is written in the real folder and read
// through either path.
TEST(ActionJournal, ADataFolderBehindALinkIsResolvedOnce) {
    TempTree tree;
    tree.mkdir(u"real"_s);
    tree.symlink(tree.path(u"real"_s), u"link"_s);
    const QString a = tree.write(u"a.txt"_s, "A");
    ASSERT_EQ(Rename(tree.path(u"link/actions.jsonl"_s), a, u"b.txt"_s), 0);
    EXPECT_EQ(ActionFiles(tree.path(u"real/actions.jsonl"_s)).size(), 1);
    QString error;
    EXPECT_EQ(actions::ListActions(actions::ReadJournal(tree.path(u"link/actions.jsonl"_s), error)).size(),
              1u);
    EXPECT_EQ(actions::UndoLastAction(tree.path(u"link/actions.jsonl"_s)).Restored, 1);
    EXPECT_EQ(ReadAll(a), "A");
}

} // namespace
} // namespace kestrix::test
