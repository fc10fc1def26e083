/*
 * Tests the Maildir store and the modified UTF-7 folder-name codec on trees built under a
 * temporary directory. A TMaildirFixture lays out a Maildir++ tree and writes messages with a
 * fixed time, and Scan runs a TOutlookScanThread over chosen folders and turns its items into
 * "group folder subject" rows. The tests check grouping across folders, that a scan leaves every
 * name, size, time and mode as it was, exclusions, files renamed by other programs, the
 * nested-folder layout, entry IDs, delete into Trash, move without overwriting, reports of entries
 * that are not e-mails, and names whose bytes are not UTF-8.
 */
#include "core/email/maildirstore.h"
#include "core/email/mutf7.h"
#include "core/email/olscanner.h"
#include "core/email/olscanthread.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

// The start of the UTC day holding second 1,700,000,000, plus twelve hours: 1,700,000,000 % 86,400
// = 80,000, so 1,699,920,000 + 43,200 = 1,699,963,200.
constexpr std::time_t Noon = 1'700'000'000 - 1'700'000'000 % 86400 + 12 * 3600;

QByteArray Message(const QByteArray& subject, const QByteArray& body,
                   const QByteArray& from = "Ann <ann@x.org>") {
    // The caller can change the sender; equal arguments give equal bytes.
    return "From: " + from + "\r\nTo: Bob <bob@x.org>\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
}

// A Maildir++ tree: INBOX (the root), .Project, .Project.Old, .Inbox 2 named with mUTF-7 "Caf&AOk-".
struct TMaildirFixture {
    // Declared before Root, which is built from it, so the members' order matters here.
    test::TempTree Tree;
    QString Root = Tree.path(u"Maildir"_s);

    // Every folder gets cur, new and tmp, so each one counts as a Maildir folder.
    TMaildirFixture() {
        for (const char16_t* d : {u"", u"/.Project", u"/.Project.Old", u"/.Caf&AOk-", u"/.Inbox 2"})
            for (const char16_t* s : {u"/cur", u"/new", u"/tmp"})
                Tree.mkdir(u"Maildir"_s + QString::fromUtf16(d) + QString::fromUtf16(s));
    }
    // Returns the written file's path; the default time is Noon, so received times are known in
    // advance.
    QString Add(const QString& folderAndSub, const QString& name, const QByteArray& content,
                std::time_t mtime = Noon) {
        return Tree.write(u"Maildir/"_s + folderAndSub + u'/' + name, content, mtime);
    }
    std::unique_ptr<TMailStore> Open() const { return OpenMaildirStore({{u"Mail"_s, Root}}); }
    // Captures this, so the fixture must outlive every store and scan made from the factory.
    TMailStoreFactory Factory() const {
        return [this] {
            return Open();
        };
    }
    // Opens a store only to resolve the ID, with "" as the root (INBOX). An unknown ID records a
    // test failure and gives a default TOlFolder.
    TOlFolder Folder(const QString& entryID) const {
        auto store = Open();
        auto folder = store->GetFolderFromID(entryID, Root);
        EXPECT_TRUE(folder) << entryID.toStdString();
        return folder ? TOlFolder(*folder) : TOlFolder();
    }
    // Every name, size and time below the root: what a read-only scan must leave as it was.
    QStringList Snapshot() const {
        QStringList out;
        QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            struct stat st {};
            ::lstat(QFile::encodeName(p).constData(), &st);
            out << u"%1 %2 %3.%4 %5"_s.arg(p)
                       .arg(st.st_size)
                       .arg(st.st_mtim.tv_sec)
                       .arg(st.st_mtim.tv_nsec)
                       .arg(st.st_mode);
        }
        out.sort();
        return out;
    }
};

struct TRun {
    TOutlookScanThread Thread;
    QStringList Rows; // "group folder subject"
};

// Both lists are resolved through the fixture, and the run is on the heap so the thread and its
// items stay at one address for the caller.
std::unique_ptr<TRun> Scan(const TMaildirFixture& f, const QStringList& scan, const QStringList& exclude = {},
                           TOlScanOptions options = 221) {
    TOlFolderList s, e;
    for (const QString& id : scan)
        s.push_back(std::make_unique<TOlFolder>(f.Folder(id)));
    for (const QString& id : exclude)
        e.push_back(std::make_unique<TOlFolder>(f.Folder(id)));
    auto run = std::make_unique<TRun>(
        TRun{TOutlookScanThread(s, e, options, std::make_shared<std::atomic<bool>>()), {}});
    run->Thread.Execute(f.Factory(), nullptr);
    EXPECT_EQ(run->Thread.ErrorMessage, QString());
    for (const auto& item : run->Thread.FItems)
        run->Rows << u"%1 %2 %3"_s.arg(item->DupGroup).arg(item->Folder->FolderPath, item->Subject);
    return run;
}

TEST(Mutf7, RoundTripsAndKeepsMalformedNames) {
    EXPECT_EQ(DecodeModifiedUtf7("Caf&AOk-"), u"Café"_s);
    EXPECT_EQ(DecodeModifiedUtf7("&ZeVnLIqe-"), u"日本語"_s);
    // "&-" stands for a literal "&".
    EXPECT_EQ(DecodeModifiedUtf7("A&-B"), u"A&B"_s);
    EXPECT_EQ(EncodeModifiedUtf7(u"日本語 & Café"_s), QByteArray("&ZeVnLIqe- &- Caf&AOk-"));
    // A shift with no closing "-" is kept as written.
    EXPECT_EQ(DecodeModifiedUtf7("Bad&AOk"), u"Bad&AOk"_s);
    EXPECT_EQ(DecodeModifiedUtf7("Grüße"), u"Grüße"_s); // a UTF-8 name as it is
}

TEST(MaildirStore, ScanGroupsAcrossFoldersAndChangesNothing) {
    TMaildirFixture f;
    f.Add(u"cur"_s, u"1.a.host:2,S"_s, Message("Hello", "same body"));
    f.Add(u"new"_s, u"2.a.host"_s, Message("hello", "same body"), Noon + 60);
    f.Add(u".Project.Old/cur"_s, u"3.a.host:2,RS"_s, Message("Hello", "same body"));
    // This body has no trailing CR LF, and the HTML one below is expected in its group.
    f.Add(u".Project/cur"_s, u"4.a.host:2,"_s,
          "From: Ann <ann@x.org>\r\nTo: Bob <bob@x.org>\r\nSubject: Other\r\n\r\nx");
    f.Add(u".Caf&AOk-/cur"_s, u"5.a.host:2,"_s,
          "From: Ann <ann@x.org>\r\nTo: Bob <bob@x.org>\r\nSubject: Other\r\nContent-Type: "
          "text/html\r\n\r\n<p>x</p>");
    const QStringList before = f.Snapshot();
    auto run = Scan(f, {u""_s});
    EXPECT_EQ(f.Snapshot(), before);
    EXPECT_EQ(run->Thread.FItemsScanned, 5);
    // "Hello" and "hello" share group 1, ".Project.Old" shows as Project\Old, and "Caf&AOk-" shows
    // as Café.
    EXPECT_EQ(run->Rows,
              (QStringList{u"1 Mail\\ Hello"_s, u"1 Mail\\ hello"_s, u"1 Mail\\Project\\Old\\ Hello"_s,
                           u"2 Mail\\Café\\ Other"_s, u"2 Mail\\Project\\ Other"_s}));
    // Received time is the file's time; the size is the file's.
    ASSERT_FALSE(run->Thread.FItems.empty());
    // The first item is the INBOX file in cur, with time Noon; the one in new was written at Noon
    // + 60.
    const TOlMailItem& first = *run->Thread.FItems[0];
    EXPECT_EQ(FromOleDate(first.ReceivedTime).toSecsSinceEpoch(), Noon);
    EXPECT_EQ(first.Size, Message("Hello", "same body").size());
}

TEST(MaildirStore, ExcludesTrashAndSiblingPrefixAndFollowsNoLink) {
    TMaildirFixture f;
    f.Tree.mkdir(u"Maildir/.Trash/cur"_s);
    f.Tree.mkdir(u"Maildir/.Trash/new"_s);
    f.Add(u".Trash/cur"_s, u"1.t:2,"_s, Message("T", "t"));
    f.Add(u".Trash/cur"_s, u"2.t:2,"_s, Message("T", "t"));
    f.Add(u"cur"_s, u"1.i:2,"_s, Message("I", "i"));
    f.Add(u".Inbox 2/cur"_s, u"2.i:2,"_s, Message("I", "i"));
    f.Tree.symlink(f.Root + u"/.Project"_s, u"Maildir/.Linked"_s);
    f.Add(u".Project/cur"_s, u"3.i:2,"_s, Message("P", "p"));
    // Excluding ".Inbox 2" must not exclude INBOX, whose name it begins like; Trash is left out
    // with no exclusion given.
    auto run = Scan(f, {u""_s}, {u".Inbox 2"_s});
    EXPECT_EQ(run->Thread.FItemsScanned, 2); // INBOX and Project; not Trash, Inbox 2 or the link
    // 1.i and 3.i have different subjects, and their duplicates sit in the excluded or skipped
    // folders, so no group forms.
    EXPECT_TRUE(run->Rows.isEmpty());
}

TEST(MaildirStore, MessageRenamedBetweenListingAndReadingIsFoundByItsUniqueName) {
    TMaildirFixture f;
    const QString path = f.Add(u"new"_s, u"5.x"_s, Message("A", "a"));
    auto store = f.Open();
    auto items = store->GetFolderFromID(u""_s, f.Root)->Items();
    TMailItemPtr item = items->GetLast();
    // The item was listed from new/5.x; it is still read after the rename to cur with flags.
    ASSERT_TRUE(QFile::rename(path, f.Root + u"/cur/5.x:2,S"_s)); // a mail program saw it meanwhile
    EXPECT_EQ(item->Subject(), u"A"_s);
    TMailItemPtr gone = store->GetFolderFromID(u""_s, f.Root)->Items()->GetLast();
    ASSERT_TRUE(QFile::remove(f.Root + u"/cur/5.x:2,S"_s));
    // Once the file is gone under any name, reading it throws instead of returning nothing.
    EXPECT_THROW(gone->Subject(), TMailStoreError);
}

TEST(MaildirStore, NestedFoldersLayout) {
    test::TempTree tree;
    for (const char16_t* d : {u"m/cur", u"m/new", u"m/Work/cur", u"m/Work/Old/cur"})
        tree.mkdir(QString::fromUtf16(d));
    tree.write(u"m/Work/cur/1:2,"_s, Message("S", "b"));
    tree.write(u"m/Work/Old/cur/2:2,"_s, Message("S", "b"));
    auto store = OpenMaildirStore({{u"Local"_s, tree.path(u"m"_s)}});
    auto old = store->GetFolderFromID(u"Work/Old"_s, tree.path(u"m"_s));
    ASSERT_TRUE(old);
    EXPECT_EQ(GetFolderPath(*old), u"Local\\Work\\Old\\"_s);
    // A path that climbs out of the root does not resolve.
    EXPECT_FALSE(store->GetFolderFromID(u"Work/../.."_s, tree.path(u"m"_s)));
    // Only Work is directly under the root; Old sits under Work.
    EXPECT_EQ(store->Folders()->GetLast()->Folders()->Count(), 1);
}

TEST(MaildirStore, EntryIdSurvivesAFlagChangeAndDeleteMovesIntoANewTrash) {
    TMaildirFixture f;
    const QString path = f.Add(u"cur"_s, u"7.x:2,"_s, Message("A", "a"));
    auto store = f.Open();
    const QString id = store->GetFolderFromID(u""_s, f.Root)->Items()->GetLast()->EntryID();
    // The entry ID is the folder ("" for INBOX), a slash and the unique name without the ":2,"
    // part, so a flag change keeps it valid.
    EXPECT_EQ(id, u"/7.x"_s);
    ASSERT_TRUE(QFile::rename(path, f.Root + u"/cur/7.x:2,S"_s)); // another program marks it read
    TMailItemPtr item = store->GetItemFromID(id, f.Root);
    ASSERT_TRUE(item);
    EXPECT_FALSE(store->GetDefaultFolder(TDefaultFolder::olFolderDeletedItems)); // no Trash yet
    item->Delete();
    // The Trash folder is made by the delete, and the file keeps its name with its current flags.
    EXPECT_TRUE(QFileInfo::exists(f.Root + u"/.Trash/cur/7.x:2,S"_s));
    EXPECT_FALSE(QFileInfo::exists(f.Root + u"/cur/7.x:2,S"_s));
    EXPECT_TRUE(store->GetDefaultFolder(TDefaultFolder::olFolderDeletedItems));
    EXPECT_FALSE(store->GetItemFromID(id, f.Root)); // gone from INBOX
}

TEST(MaildirStore, MoveNeverReplacesAFile) {
    TMaildirFixture f;
    const QByteArray mine = Message("A", "mine");
    const QByteArray theirs = Message("A", "theirs");
    f.Add(u"new"_s, u"9.x"_s, mine);
    f.Add(u".Project/cur"_s, u"9.x"_s, theirs);
    auto store = f.Open();
    TMailItemPtr item = store->GetItemFromID(u"/9.x"_s, f.Root);
    ASSERT_TRUE(item);
    // The target already holds a file with the same unique name.
    item->Move(*store->GetFolderFromID(u".Project"_s, f.Root));
    QFile kept(f.Root + u"/.Project/cur/9.x"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), theirs);
    // The moved file takes a ".k1" suffix instead of replacing the existing one, and moves from
    // new to cur.
    QFile moved(f.Root + u"/.Project/cur/9.x.k1"_s);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), mine);
    EXPECT_FALSE(QFileInfo::exists(f.Root + u"/new/9.x"_s));
}

QStringList Notes(const std::vector<TOlScanNote>& notes, const QString& root) {
    QStringList out;
    // The root is cut from each path, and the rows are sorted, so the expected list can be written
    // in a fixed order.
    for (const TOlScanNote& n : notes)
        out << QString(n.Where).remove(root) + u" | "_s + n.Why;
    out.sort();
    return out;
}

// Items that are no e-mails and a message the parser must not see are named, the rest is grouped.
TEST(MaildirStore, ItemsThatAreNotEmailsAndAHostileMessageAreReportedAndTheScanGoesOn) {
    TMaildirFixture f;
    f.Add(u"cur"_s, u"1.a:2,S"_s, Message("Hello", "same"));
    f.Add(u"cur"_s, u"2.a:2,S"_s, Message("Hello", "same"));
    const QByteArray invite = "From: Ann <ann@x.org>\r\nTo: Bob <bob@x.org>\r\nSubject: Meet\r\n"
                              "Content-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n";
    f.Add(u"cur"_s, u"3.cal:2,"_s, invite);
    f.Add(u".Project/cur"_s, u"4.cal:2,"_s, invite);
    f.Add(u"new"_s, u"5.empty"_s, "");
    f.Add(u"new"_s, u"6.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The Cc header opens 50,000 groups inside one another; the parser must refuse it, which puts
    // the message under MessagesNotRead rather than in the Hello group.
    f.Add(u"cur"_s, u"7.deep:2,"_s,
          "From: a@b\r\nCc: " + QByteArray("g: ").repeated(50'000) + "x@y" +
              QByteArray(";").repeated(50'000) + "\r\nSubject: Hello\r\n\r\nsame\r\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.Root + u"/cur/8.fifo:2,"_s).constData(), 0600), 0);
    f.Tree.symlink(f.Root + u"/cur/1.a:2,S"_s, u"Maildir/cur/9.link:2,"_s);
    f.Tree.mkdir(u"Maildir/new/10.folder"_s);
    const QStringList before = f.Snapshot();
    auto run = Scan(f, {u""_s});
    EXPECT_EQ(f.Snapshot(), before);
    // Only 1.a and 2.a are read as e-mails; the refused and skipped entries are not counted.
    EXPECT_EQ(run->Thread.FItemsScanned, 2);
    EXPECT_EQ(run->Rows, (QStringList{u"1 Mail\\ Hello"_s, u"1 Mail\\ Hello"_s}));
    const TOlScanReport& r = run->Thread.Report;
    EXPECT_EQ(
        Notes(r.NotEmails, f.Root),
        (QStringList{u"/.Project/cur/4.cal:2, | a meeting request, not an e-mail"_s,
                     u"/cur/3.cal:2, | a meeting request, not an e-mail"_s,
                     u"/cur/8.fifo:2, | a FIFO, not a message file"_s,
                     u"/cur/9.link:2, | a symbolic link, not a message file"_s,
                     u"/new/10.folder | a folder inside a message folder"_s,
                     u"/new/5.empty | an empty file"_s, u"/new/6.png | not a message (no mail header)"_s}));
    ASSERT_EQ(r.MessagesNotRead.size(), 1u);
    EXPECT_EQ(r.MessagesNotRead[0].Where, f.Root + u"/cur/7.deep:2,"_s);
    EXPECT_TRUE(r.MessagesNotRead[0].Why.contains(u"nests groups"_s))
        << r.MessagesNotRead[0].Why.toStdString();
    // Every entry is reported on its own, and no folder is reported as unreadable.
    EXPECT_TRUE(r.FoldersNotRead.empty());
}

int WriteRaw(const QByteArray& path, const QByteArray& content) {
    // The path is raw bytes, so names that are not UTF-8 are created exactly; O_EXCL refuses a
    // file that already exists.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const ssize_t n = ::write(fd, content.constData(), std::size_t(content.size()));
    ::close(fd);
    // Returns 0 only when every byte was written.
    return n == content.size() ? 0 : -1;
}

// Folder and file names in Latin-1 bytes: scanned, shown, and acted on by their exact bytes.
TEST(MaildirStore, NamesThatAreNotUtf8AreActedOn) {
    TMaildirFixture f;
    const QByteArray root = QFile::encodeName(f.Root);
    // The folder name ends in a Latin-1 byte that is not valid UTF-8.
    const QByteArray folder = root + "/.Caf\xe9";
    for (const char* sub : {"", "/cur", "/new", "/tmp"})
        ASSERT_EQ(::mkdir(QByteArray(folder + sub).constData(), 0700), 0);
    ASSERT_EQ(WriteRaw(root + "/cur/1\xff.x:2,", Message("Same", "b")), 0);
    ASSERT_EQ(WriteRaw(folder + "/cur/2\xfe.x:2,", Message("Same", "b")), 0);
    ASSERT_EQ(WriteRaw(folder + "/cur/3\xfd.x:2,", Message("Same", "b")), 0);
    TOlScanner scanner(f.Factory());
    scanner.ScanOptions = 221;
    scanner.AddScanFolder(f.Folder(u""_s));
    scanner.ScanInThisThread();
    ASSERT_EQ(scanner.LastError, QString());
    ASSERT_EQ(scanner.Count(), 3);
    // The item listed first is the one in the root folder.
    EXPECT_EQ(scanner.Items(0).Folder->FolderPath, u"Mail\\"_s);
    // The byte that is not UTF-8 shows as its stand-in U+DCE9 and goes back to the same byte.
    EXPECT_EQ(scanner.Items(1).Folder->FolderPath, u"Mail\\Caf"_s + QChar(0xDCE9) + u"\\"_s);
    scanner.SelectAllButByReceivedTime(false);
    // All but one item of the group of three are checked, and the root's file is the one kept.
    ASSERT_EQ(scanner.CheckedCount(), 2);
    EXPECT_EQ(scanner.DeleteSelected(), 2);
    // The deleted files keep their exact name bytes in Trash.
    EXPECT_EQ(::access(QByteArray(root + "/.Trash/cur/2\xfe.x:2,").constData(), F_OK), 0);
    EXPECT_EQ(::access(QByteArray(root + "/.Trash/cur/3\xfd.x:2,").constData(), F_OK), 0);
    EXPECT_EQ(::access(QByteArray(root + "/cur/1\xff.x:2,").constData(), F_OK), 0);
}

} // namespace
} // namespace kestrix::email
