#include "core/email/maildirstore.h"
#include "core/email/mailjournal.h"
#include "core/email/mailstore.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
}

// Past 4 MiB the journal keeps only its newer half, cut at the start of an action. The newest
// action must still undo afterwards, and a line torn by a crash (before the trimming, inside the
// kept half, and as the last line) must neither spoil the lines around it nor stop the undo.
TEST(MailJournal, NewestActionUndoesAfterTrimmingAndTornLines) {
    test::TempTree tree;
    for (const char* d :
         {"Mail/cur", "Mail/new", "Mail/tmp", "Mail/.Old/cur", "Mail/.Old/new", "Mail/.Old/tmp"})
        tree.mkdir(QString::fromLatin1(d));
    const QString root = tree.path(u"Mail"_s);
    const QString path = tree.path(u"mailactions.jsonl"_s);
    TMailJournal journal(path);

    // Old actions of e-mails long gone, written as the journal writes them, until well past 4 MiB;
    // a torn line in the part that goes, and one in the part that stays.
    QByteArray old;
    const QByteArray pad(200, 'x');
    const QByteArray time = R"("Time":"2026-01-01T00:00:00.000Z"})";
    bool tornInKeptPart = false;
    for (int i = 0; old.size() < 5 * 1024 * 1024; ++i) {
        const QByteArray id = "old" + QByteArray::number(i);
        const QByteArray item = "/old-" + QByteArray::number(i) + '-' + pad;
        old += R"({"Action":")" + id + R"(","Event":"begin","Kind":"delete",)" + time + '\n';
        old += R"({"Action":")" + id + R"(","Event":"intent","From":"","Item":")" + item + R"(","Store":")" +
               root.toUtf8() + "\"," + time + '\n';
        old += R"({"Action":")" + id + R"(","Event":"done","From":"","Item":")" + item +
               R"(","Now":".Trash/old-)" + QByteArray::number(i) + R"(","Store":")" + root.toUtf8() + "\"," +
               time + '\n';
        if (i == 10 || (!tornInKeptPart && old.size() > 4 * 1024 * 1024)) {
            tornInKeptPart = i != 10;
            old += R"({"Event":"done","Action":"torn","Sto)"
                   "\n"; // ended by the next write
        }
    }
    ASSERT_TRUE(Append(path, old));
    const QByteArray before = ReadAll(path);
    ASSERT_GT(before.size(), 4 * 1024 * 1024);

    // The newest action: a real move on a real Maildir, journaled as the scanner journals it.
    tree.write(u"Mail/cur/7.host:2,S"_s, "From: a@x\r\nSubject: s\r\n\r\nb\r\n");
    auto store = OpenMaildirStore({{u"Mail"_s, root}});
    TMailItemPtr item = store->GetItemFromID(u"/7.host"_s, root);
    ASSERT_TRUE(item);
    journal.Begin(u"move"_s); // trims first
    journal.Intent(root, item->EntryID(), u""_s);
    item->Move(*store->GetFolderFromID(u".Old"_s, root));
    journal.Done(root, u"/7.host"_s, u""_s, item->EntryID());
    ASSERT_TRUE(QFileInfo::exists(root + u"/.Old/cur/7.host:2,S"_s));

    const QByteArray after = ReadAll(path);
    EXPECT_LE(after.size(), 2 * 1024 * 1024 + 4096);
    EXPECT_GT(after.size(), 2 * 1024 * 1024 - 4096);
    // Whole actions only: the kept part opens with an action's first line.
    EXPECT_TRUE(after.first(after.indexOf('\n')).contains(R"("Event":"begin")"))
        << after.left(120).toStdString();
    const qsizetype moveLine = after.lastIndexOf('\n', after.indexOf(R"("Kind":"move")")) + 1;
    EXPECT_TRUE(before.endsWith(after.first(moveLine))) << "the kept part is the journal's end as it was";
    EXPECT_FALSE(after.contains("old-10-")); // the oldest actions went
    EXPECT_TRUE(after.contains(R"("Action":"torn","Sto)"
                               "\n")); // kept as it was

    // A crash tears the last line too: the reader passes over it, and the writer ends it before
    // its own line, or the undo's mark would be lost with it.
    ASSERT_TRUE(Append(path, R"({"Event":"undone","Act)"));
    const TMailAction last = journal.LastAction();
    EXPECT_EQ(last.Kind, u"move"_s);
    ASSERT_EQ(last.Moved.size(), 1u);
    const TMailUndoReport report = UndoLastMailAction(*store, journal);
    EXPECT_EQ(report.Total, 1);
    ASSERT_EQ(report.Back.size(), 1u) << report.Error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + u"/cur/7.host:2,S"_s));
    // Undone: the action before it (an old one whose e-mail is gone) is what comes next.
    const TMailAction next = journal.LastAction();
    EXPECT_EQ(next.Kind, u"delete"_s);
    ASSERT_EQ(next.Moved.size(), 1u);
    EXPECT_TRUE(next.Moved[0].Item.startsWith(u"/old-"_s));
}

TEST(MailJournal, LivesBesideTheFileActionsJournal) {
    EXPECT_EQ(MailJournalPath(u"/home/u/.local/share/Kestrix/actions.jsonl"_s),
              u"/home/u/.local/share/Kestrix/mailactions.jsonl"_s);
}

} // namespace
} // namespace kestrix::email
