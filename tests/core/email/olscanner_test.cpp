/*
 * Tests the mail duplicate scanner against an in-memory mail store. A fixture builds one account
 * with nested folders, and Ref turns a fixture folder into a TOlFolder read back through the
 * store. Scan calls a TOutlookScanThread's Execute itself instead of starting a thread, then
 * copies its counts and result rows into a TScanResult. Table-driven cases cover folder selection,
 * exclusion and the fields of the duplicate key. The last tests drive TOlScanner asynchronously
 * and pump the Qt event loop until its completion callback fires, checking progress, cancellation
 * and store errors.
 */
#include "core/email/memorystore.h"
#include "core/email/olscanner.h"

#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

using test::TMemoryFolderData;
using test::TMemoryMail;
using test::TMemoryMessage;

// Base option set for most cases; the tests make variants by setting or clearing single OlOption
// bits on it.
constexpr TOlScanOptions Options221 = 221;
constexpr double Day = 45'000.0; // some day in 2023

TMemoryMessage Mail(const QString& subject, const QString& body = u"body"_s, double received = Day + 0.5,
                    int size = 100) {
    TMemoryMessage m;
    m.From = u"Ann"_s;
    m.To = u"Bob"_s;
    m.Subject = subject;
    m.Body = body;
    m.Received = received;
    m.Size = size;
    return m;
}

// One account: Account\Inbox\Project, Account\Inbox 2, Account\Deleted Items.
struct TFixture {
    TMemoryMail Mail;
    TMemoryFolderData* Account = Mail.AddStore(u"Account"_s);
    TMemoryFolderData* Inbox = Mail.AddFolder(Account, u"Inbox"_s);
    TMemoryFolderData* Project = Mail.AddFolder(Inbox, u"Project"_s);
    TMemoryFolderData* Inbox2 = Mail.AddFolder(Account, u"Inbox 2"_s);
    TMemoryFolderData* Deleted = Mail.AddFolder(Account, u"Deleted Items"_s);
    // Marking Deleted as the default store's deleted-items folder is what makes the
    // DeletedItemsOfDefaultStoreNeverRead case skip it.
    TFixture() { Mail.DeletedItems = Deleted; }
};

// Looks the folder up by its entry and store IDs in a freshly opened store, so the scanner gets
// the path and IDs as the store reports them.
TOlFolder Ref(TMemoryMail& mail, TMemoryFolderData* data) {
    auto store = mail.Open();
    return TOlFolder(*store->GetFolderFromID(data->EntryID, data->StoreID));
}

struct TScanResult {
    int ItemsScanned = 0;
    int Groups = 0;
    int Duplicates = 0;
    int SizeOriginals = 0;
    int SizeDuplicates = 0;
    // Per item in result order: "group:folder path:subject".
    QStringList Rows;
};

// The cancel flag stays false, so the scan always runs to the end. The results can be read as soon
// as Execute returns, and every caller expects an empty error message.
TScanResult Scan(TFixture& f, const std::vector<TMemoryFolderData*>& scan,
                 const std::vector<TMemoryFolderData*>& exclude, TOlScanOptions options) {
    TOlFolderList s, e;
    for (auto* d : scan)
        s.push_back(std::make_unique<TOlFolder>(Ref(f.Mail, d)));
    for (auto* d : exclude)
        e.push_back(std::make_unique<TOlFolder>(Ref(f.Mail, d)));
    TOutlookScanThread thread(s, e, options, std::make_shared<std::atomic<bool>>(false));
    thread.Execute(f.Mail.Factory(), nullptr);
    EXPECT_EQ(thread.ErrorMessage, QString());
    TScanResult r{thread.FItemsScanned,          thread.FTotals.DuplicateGroupCount,
                  thread.FTotals.DuplicateCount, thread.FTotals.SizeOriginals,
                  thread.FTotals.SizeDuplicates, {}};
    // Rows follow FItems order, which the GroupOrdered case checks to be by folder path and then
    // by received time within a group.
    for (const auto& item : thread.FItems)
        r.Rows << u"%1:%2:%3"_s.arg(item->DupGroup).arg(item->Folder->FolderPath, item->Subject);
    return r;
}

// Every level ends in a backslash, the store root included, as the Rows strings in the cases
// expect.
TEST(OlScanner, FolderPathsEndEveryNameWithABackslash) {
    TFixture f;
    EXPECT_EQ(Ref(f.Mail, f.Project).FolderPath, u"Account\\Inbox\\Project\\"_s);
    EXPECT_EQ(Ref(f.Mail, f.Account).FolderPath, u"Account\\"_s);
}

TEST(OlScanner, PrepareFolderListKeepsOnePathAndDropsDescendantsWithSubfolders) {
    TOlFolderList source;
    for (const char16_t* p :
         {u"B\\Inbox\\", u"a\\", u"A\\", u"B\\Inbox\\Sub\\", u"B\\Inbox 2\\", u"b\\inbox\\"})
        source.push_back(std::make_unique<TOlFolder>(QString(), QString(), QString::fromUtf16(p)));
    // Locale order (en_US): a space sorts before a backslash.
    const auto paths = [](const TOlFolderList& list) {
        QStringList out;
        for (const auto& f : list)
            out << f->FolderPath;
        return out;
    };
    EXPECT_EQ(paths(PrepareFolderList(source, OlOption(olSubfolders))),
              (QStringList{u"a\\"_s, u"B\\Inbox 2\\"_s, u"B\\Inbox\\"_s}));
    EXPECT_EQ(paths(PrepareFolderList(source, 0)),
              (QStringList{u"a\\"_s, u"B\\Inbox 2\\"_s, u"B\\Inbox\\"_s, u"B\\Inbox\\Sub\\"_s}));
}

TEST(OlScanner, DuplicateKeyCompareFoldsOnlyAsciiLetters) {
    const auto cmp = [](const QString& a, const QString& b, TOlScanOptions o) {
        TOlMailItem l, r;
        l.Subject = a;
        r.Subject = b;
        return DuplicateKeyCompare(l, r, o);
    };
    const TOlScanOptions subject = OlOption(olSubject);
    // Plain ASCII letters compare equal ignoring case unless olCaseSensitive is set, while
    // accented letters such as É and é stay distinct.
    EXPECT_EQ(cmp(u"Hello"_s, u"hello"_s, subject), 0);
    EXPECT_NE(cmp(u"Hello"_s, u"hello"_s, subject | OlOption(olCaseSensitive)), 0);
    EXPECT_NE(cmp(u"Été"_s, u"été"_s, subject), 0);
    EXPECT_NE(cmp(u"Hello "_s, u"Hello"_s, subject), 0); // nothing is trimmed
    // CompareText orders "_" (0x5F) after folded letters, as upper-case folding does.
    EXPECT_LT(cmp(u"a"_s, u"_"_s, subject), 0);
}

// One table row: Run fills the fixture and performs the scan, and the other fields are the
// expected counts.
struct TCase {
    const char* Name;
    std::function<TScanResult(TFixture&)> Run;
    int ItemsScanned;
    int Groups;
    int Duplicates;
    QStringList Rows; // empty: not checked
};

class OlScanCases : public ::testing::TestWithParam<TCase> {};

TEST_P(OlScanCases, Result) {
    // Each row gets a fresh fixture, so mail added by one case never reaches another.
    TFixture f;
    const TCase& c = GetParam();
    const TScanResult r = c.Run(f);
    EXPECT_EQ(r.ItemsScanned, c.ItemsScanned);
    EXPECT_EQ(r.Groups, c.Groups);
    EXPECT_EQ(r.Duplicates, c.Duplicates);
    if (!c.Rows.isEmpty()) {
        EXPECT_EQ(r.Rows, c.Rows);
    }
}

const TCase Cases[] = {
    {"EmptyScanList",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
         // The mail exists but nothing is listed to scan, so nothing is read.
         return Scan(f, {}, {}, Options221);
     },
     0,
     0,
     0,
     {}},
    {"SameFolderTwiceAlsoInOtherCase",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"b"_s));
         TMemoryFolderData* upper = f.Mail.AddFolder(f.Account, u"INBOX"_s); // the same path ignoring case
         f.Mail.AddMail(upper, Mail(u"a"_s));
         // Inbox listed twice and INBOX, equal to it ignoring case, collapse to the first listing.
         // Two items means only Inbox's two mails are read, and no group means INBOX's a never met
         // Inbox's a.
         return Scan(f, {f.Inbox, f.Inbox, upper}, {}, 0x9D & ~OlOption(olSubfolders));
     },
     2,
     0,
     0,
     {}},
    {"SubfolderListedWithAncestorIsReadOnce",
     [](TFixture& f) {
         f.Mail.AddMail(f.Project, Mail(u"a"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"b"_s));
         // With subfolders on, Inbox already covers Project, so Project's mail is read once: 2
         // items, not 3.
         return Scan(f, {f.Project, f.Inbox}, {}, Options221);
     },
     2,
     0,
     0,
     {}},
    {"WithoutSubfoldersEachListedFolderReadsItsOwn",
     [](TFixture& f) {
         f.Mail.AddMail(f.Project, Mail(u"a"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
         // With subfolders off, Project is read once although listed twice, and Inbox reads only
         // its own mail. The two a mails form one group.
         return Scan(f, {f.Project, f.Inbox, f.Project}, {}, Options221 & ~OlOption(olSubfolders));
     },
     2,
     1,
     1,
     {u"1:Account\\Inbox\\:a"_s, u"1:Account\\Inbox\\Project\\:a"_s}},
    {"ExcludedAncestorLeavesScanFolderUnread",
     [](TFixture& f) {
         f.Mail.AddMail(f.Project, Mail(u"a"_s));
         f.Mail.AddMail(f.Project, Mail(u"a"_s));
         // Excluding Inbox also excludes Project below it, so the two identical mails there are
         // never read.
         return Scan(f, {f.Project}, {f.Inbox}, Options221);
     },
     0,
     0,
     0,
     {}},
    {"ExcludeInbox2KeepsInboxApart",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
         f.Mail.AddMail(f.Inbox2, Mail(u"a"_s));
         // Only Inbox 2 is excluded. Inbox's mail is read (1 item), and its twin in Inbox 2 stays
         // unread, so no group forms.
         return Scan(f, {f.Inbox, f.Inbox2}, {f.Inbox2}, Options221);
     },
     1,
     0,
     0,
     {}},
    {"DeletedItemsOfDefaultStoreNeverRead",
     [](TFixture& f) {
         f.Mail.AddMail(f.Deleted, Mail(u"a"_s));
         f.Mail.AddMail(f.Deleted, Mail(u"a"_s));
         // Deleted Items is skipped both when it is listed itself and when it is reached from the
         // account root.
         return Scan(f, {f.Deleted, f.Account}, {}, Options221);
     },
     0,
     0,
     0,
     {}},
    {"DifferentDaysOneGroupWithoutReceivedDate",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day + 0.9));
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day + 3.1));
         // The received date is not part of the key here, so mails received days apart still
         // match.
         return Scan(f, {f.Inbox}, {}, Options221);
     },
     2,
     1,
     1,
     {}},
    {"ReceivedDateSplitsAtMidnightOnly",
     [](TFixture& f) {
         const double minute = 1.0 / 1440;
         f.Mail.AddMail(f.Inbox, Mail(u"late"_s, u"x"_s, Day + 1 - minute));
         f.Mail.AddMail(f.Inbox, Mail(u"late"_s, u"x"_s, Day + 1 + minute));
         f.Mail.AddMail(f.Inbox, Mail(u"day"_s, u"x"_s, Day + 8.0 / 24));
         f.Mail.AddMail(f.Inbox, Mail(u"day"_s, u"x"_s, Day + 20.0 / 24));
         // A minute is 1/1440 of a day. The late pair lies on either side of midnight and splits.
         // The day pair, at 08:00 and 20:00 of the same day, makes the single group shown.
         return Scan(f, {f.Inbox}, {}, Options221 | OlOption(olReceivedDate));
     },
     4,
     1,
     1,
     {u"1:Account\\Inbox\\:day"_s, u"1:Account\\Inbox\\:day"_s}},
    {"AsciiCaseFoldedOtherLettersNot",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"Hello"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"hello"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"Été"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"été"_s));
         // Hello and hello form the one group, while Été and été stay apart.
         return Scan(f, {f.Inbox}, {}, Options221);
     },
     4,
     1,
     1,
     {}},
    {"BodySizeWithoutBodyMatchesEqualLengths",
     [](TFixture& f) {
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"abc"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"xyz"_s));
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"wxyz"_s));
         // All three share Size 100 and subject a, so with the body out of the key only the body
         // lengths 3, 3 and 4 tell them apart. That puts abc and xyz in a group and leaves wxyz
         // alone.
         return Scan(f, {f.Inbox}, {}, Options221 & ~OlOption(olBody));
     },
     3,
     1,
     1,
     {}},
    {"EveryMailUnique",
     [](TFixture& f) {
         for (const char16_t* s : {u"a", u"b", u"c"})
             f.Mail.AddMail(f.Inbox, Mail(QString::fromUtf16(s)));
         return Scan(f, {f.Inbox}, {}, Options221);
     },
     3,
     0,
     0,
     {}},
    {"ItemsThatAreNotMailNeitherCountedNorCompared",
     [](TFixture& f) {
         TMemoryMessage note = Mail(u"a"_s);
         note.IsMail = false;
         // The note is neither counted in ItemsScanned nor paired with the mail of the same
         // subject.
         f.Mail.AddMail(f.Inbox, note);
         f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
         return Scan(f, {f.Inbox}, {}, Options221);
     },
     1,
     0,
     0,
     {}},
    {"GroupOrderedByFolderThenOldestFirst",
     [](TFixture& f) {
         f.Mail.AddMail(f.Project, Mail(u"p-new"_s, u"x"_s, Day + 0.9));
         f.Mail.AddMail(f.Inbox2, Mail(u"i2"_s, u"x"_s, Day + 0.1));
         f.Mail.AddMail(f.Project, Mail(u"p-old"_s, u"x"_s, Day + 0.2));
         f.Mail.AddMail(f.Inbox, Mail(u"i"_s, u"x"_s, Day + 0.95));
         // With the subject dropped, all four agree on every remaining key field, so they form one
         // group of one original and three duplicates. Within Project, p-old (0.2) comes before
         // p-new (0.9).
         return Scan(f, {f.Account}, {}, Options221 & ~OlOption(olSubject));
     },
     4,
     1,
     3,
     // " " sorts before "\\": Inbox 2 comes before Inbox.
     {u"1:Account\\Inbox 2\\:i2"_s, u"1:Account\\Inbox\\:i"_s, u"1:Account\\Inbox\\Project\\:p-old"_s,
      u"1:Account\\Inbox\\Project\\:p-new"_s}},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, OlScanCases, ::testing::ValuesIn(Cases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

TEST(OlScanner, GroupOfThreeCountsTwoDuplicatesAndSplitsSizes) {
    TFixture f;
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day + 0.1, 10));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day + 0.2, 20));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day + 0.3, 40));
    f.Mail.AddMail(f.Inbox, Mail(u"b"_s, u"x"_s, Day + 0.3, 1000));
    // The sizes 10, 20 and 40 form the group, and b at 1000 stays out of both sums. One member
    // counts as the original and two as duplicates, so the sums add to 70 whichever member is the
    // original.
    const TScanResult r = Scan(f, {f.Inbox}, {}, Options221);
    EXPECT_EQ(r.Duplicates, 2);
    EXPECT_EQ(r.SizeOriginals + r.SizeDuplicates, 70);
    EXPECT_TRUE(r.SizeOriginals == 10 || r.SizeOriginals == 20 || r.SizeOriginals == 40) << r.SizeOriginals;
}

TEST(OlScanner, SizeSumsWrapAt32Bits) {
    TFixture f;
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day, 2'000'000'000));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day, 2'000'000'000));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s, u"x"_s, Day, 2'000'000'000));
    // Two duplicates of 2,000,000,000 sum to 4,000,000,000, which is past the int range. The
    // expected value is that sum taken modulo 2^32 and read as a signed int.
    EXPECT_EQ(Scan(f, {f.Inbox}, {}, Options221).SizeDuplicates, int(std::uint32_t(4'000'000'000u)));
}

// Runs the event loop until pred holds or five seconds pass.
bool WaitFor(const std::function<bool()>& pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checks once more after the loop, so a predicate that turns true during the last pass still
    // counts.
    return pred();
}

TEST(OlScanner, ThreadedScanHandsOverResultAndProgress) {
    TFixture f;
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    f.Mail.AddMail(f.Inbox, Mail(u"b"_s));
    // Records how often progress fires and the last index passed. The asserts expect three calls,
    // each with count 3, ending at index 2.
    struct TProgress : TOlScanObserver {
        std::atomic<int> Calls{0};
        std::atomic<int> LastIndex{-1};
        void FolderProgress(const QString&, int index, int count) override {
            ++Calls;
            LastIndex = index;
            EXPECT_EQ(count, 3);
        }
    } progress;
    TOlScanner scanner(f.Mail.Factory());
    scanner.Observer = &progress;
    scanner.ScanOptions = Options221;
    scanner.AddScanFolder(Ref(f.Mail, f.Inbox));
    int completed = 0;
    scanner.OnScanComplete = [&] {
        ++completed;
    };
    scanner.StartScan();
    scanner.StartScan(); // ignored while a scan runs
    // Exactly one completion shows that the second StartScan did not start another scan.
    ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
    EXPECT_FALSE(scanner.Scanning());
    // The two a mails make up the result and the unique b is left out, while ItemsScanned counts
    // all three.
    EXPECT_EQ(scanner.Count(), 2);
    EXPECT_EQ(scanner.ItemsScanned(), 3);
    EXPECT_EQ(progress.Calls.load(), 3);
    EXPECT_EQ(progress.LastIndex.load(), 2);
    // Index 2 is past the two result items.
    EXPECT_THROW(scanner.Items(2), std::out_of_range);
}

TEST(OlScanner, StopKeepsThePreviousResultAndDiscardsThePartialOne) {
    TFixture f;
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    TOlScanner scanner(f.Mail.Factory());
    scanner.AddScanFolder(Ref(f.Mail, f.Inbox));
    int completed = 0;
    scanner.OnScanComplete = [&] {
        ++completed;
    };
    scanner.StartScan();
    ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
    ASSERT_EQ(scanner.Count(), 2);

    // The second scan blocks in its first read until the test has cancelled it.
    std::atomic<bool> cancelled{false}, reading{false};
    // A third a mail would make the result 3 if this scan finished.
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    f.Mail.OnRead = [&] {
        reading = true;
        while (!cancelled)
            std::this_thread::yield();
    };
    scanner.StartScan();
    ASSERT_TRUE(WaitFor([&] { return reading.load(); }));
    // The cancel is requested while the reader is still blocked, and only then is the reader
    // released, so the scan cannot finish first.
    scanner.CancelScan();
    cancelled = true;
    EXPECT_FALSE(scanner.Scanning());
    // Pumps events so that any late completion from the cancelled scan would be delivered before
    // the checks.
    QCoreApplication::processEvents();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(completed, 1);
    // Count and ItemsScanned still match the first scan, so the partial result was discarded.
    EXPECT_EQ(scanner.Count(), 2);
    EXPECT_EQ(scanner.ItemsScanned(), 2);
}

TEST(OlScanner, StoreErrorEndsTheScanWithAnEmptyResultAndItsMessage) {
    TFixture f;
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    f.Mail.AddMail(f.Inbox, Mail(u"a"_s));
    // Every read throws, so the scan fails before any item is counted.
    f.Mail.OnRead = [] {
        throw TMailStoreError(u"connection lost"_s);
    };
    TOlScanner scanner(f.Mail.Factory());
    scanner.AddScanFolder(Ref(f.Mail, f.Inbox));
    int completed = 0;
    scanner.OnScanComplete = [&] {
        ++completed;
    };
    scanner.StartScan();
    // The callback still fires once on failure. The result is empty and the store's message
    // becomes LastError.
    ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
    EXPECT_EQ(scanner.Count(), 0);
    EXPECT_EQ(scanner.ItemsScanned(), 0);
    EXPECT_EQ(scanner.LastError, u"connection lost"_s);
}

} // namespace
} // namespace kestrix::email
