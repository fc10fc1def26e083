/*
 * Tests the scanner's result list after a scan of an in-memory store: group order, the selection
 * commands, deleting and moving with progress, cleanup, and removal by folder. TResultFixture
 * fills Box's folders with three duplicate groups by subject, makes Trash the deleted-items
 * folder, scans Box with subfolders and installs a folder picker that answers with Picked, or with
 * nullptr to act as a cancel. Checks reads marks in group order through Items, while RowOf
 * searches the displayed order through SortedItems.
 */
#include "core/email/memorystore.h"
#include "core/email/olscanner.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

using test::TMemoryFolderData;
using test::TMemoryMessage;

// Every message comes from "Ann" with body "b"; only subject, time and size vary, and the scan
// groups by subject alone. Size defaults to 10.
TMemoryMessage Mail(const QString& subject, double received, int size = 10) {
    TMemoryMessage m;
    m.From = u"Ann"_s;
    m.Subject = subject;
    m.Body = u"b"_s;
    m.Received = received;
    m.Size = size;
    return m;
}

// Groups after the scan (group order: folder path, then time):
//   1 "a": Box\A\ (t1), Box\A\Sub\ (t2), Box\B\ (t3)
//   2 "b": Box\A\ (t1), Box\A\ (t2)
//   3 "c": Box\B\ (t1), Box\B\ (t2)
struct TResultFixture {
    test::TMemoryMail Mail;
    // Members are initialised in declaration order, so each folder's parent exists before the
    // folder is added, and Mail exists before Scanner takes its factory.
    TMemoryFolderData* Box = Mail.AddStore(u"Box"_s);
    TMemoryFolderData* A = Mail.AddFolder(Box, u"A"_s);
    TMemoryFolderData* Sub = Mail.AddFolder(A, u"Sub"_s);
    TMemoryFolderData* B = Mail.AddFolder(Box, u"B"_s);
    TMemoryFolderData* Trash = Mail.AddFolder(Box, u"Trash"_s);
    TOlScanner Scanner{Mail.Factory()};
    TMemoryFolderData* Picked = nullptr;

    TResultFixture() {
        Mail.DeletedItems = Trash;
        // Qualified because the member Mail hides the free function Mail.
        Mail.AddMail(A, ::kestrix::email::Mail(u"a"_s, 1.1, 5));
        Mail.AddMail(Sub, ::kestrix::email::Mail(u"a"_s, 1.2, 6));
        Mail.AddMail(B, ::kestrix::email::Mail(u"a"_s, 1.3, 7));
        Mail.AddMail(A, ::kestrix::email::Mail(u"b"_s, 1.1));
        Mail.AddMail(A, ::kestrix::email::Mail(u"b"_s, 1.2));
        Mail.AddMail(B, ::kestrix::email::Mail(u"c"_s, 1.1));
        Mail.AddMail(B, ::kestrix::email::Mail(u"c"_s, 1.2));
        Scanner.ScanOptions = OlOption(olSubfolders) | OlOption(olSubject);
        auto store = Mail.Open();
        Scanner.AddScanFolder(TOlFolder(*store->GetFolderFromID(Box->EntryID, Box->StoreID)));
        // With Picked unset the picker returns nullptr, which the scanner treats as a cancelled
        // pick.
        Scanner.SetFolderPicker([this](TMailStore& s) -> TMailFolderPtr {
            return Picked ? s.GetFolderFromID(Picked->EntryID, Picked->StoreID) : nullptr;
        });
        Scanner.ScanInThisThread();
    }
    // Check marks in group order, as "1" and "0".
    QString Checks() {
        // Each selection case builds a new fixture, so this string starts as "0000000".
        QString s;
        for (int i = 0; i < Scanner.Count(); ++i)
            s += Scanner.Items(i).Checked ? u'1' : u'0';
        return s;
    }
    int RowOf(const QString& subject, const QString& folder) {
        for (int i = 0; i < Scanner.Count(); ++i)
            if (Scanner.SortedItems(i).Subject == subject &&
                Scanner.SortedItems(i).Folder->FolderPath == folder)
                return i;
        // -1 when no displayed row has that subject in that folder.
        return -1;
    }
};

TEST(OlResults, ScanLeavesGroupOrder) {
    TResultFixture f;
    ASSERT_EQ(f.Scanner.Count(), 7);
    QStringList rows;
    for (int i = 0; i < 7; ++i)
        rows << u"%1 %2"_s.arg(f.Scanner.Items(i).DupGroup).arg(f.Scanner.Items(i).Folder->FolderPath);
    EXPECT_EQ(rows, (QStringList{u"1 Box\\A\\"_s, u"1 Box\\A\\Sub\\"_s, u"1 Box\\B\\"_s, u"2 Box\\A\\"_s,
                                 u"2 Box\\A\\"_s, u"3 Box\\B\\"_s, u"3 Box\\B\\"_s}));
    // The original of group 1 is whichever the key sort put first.
    EXPECT_EQ(f.Scanner.SizeOriginals() + f.Scanner.SizeDuplicates(), 5 + 6 + 7 + 4 * 10);
    EXPECT_GE(f.Scanner.SizeOriginals(), 5 + 20);
    EXPECT_LE(f.Scanner.SizeOriginals(), 7 + 20);
}

TEST(OlResults, Selections) {
    struct {
        const char* Name;
        std::function<void(TResultFixture&)> Act;
        QString Checks;
    } const cases[] = {
        {"SortedRowActsOnTheShownEmail",
         [](TResultFixture& f) {
             f.Scanner.Sort([](const TOlMailItem& l, const TOlMailItem& r) {
                 return -CompareText(l.Folder->FolderPath, r.Folder->FolderPath);
             });
             f.Scanner.SelectAllButThisItemInGroup(f.RowOf(u"a"_s, u"Box\\B\\"_s));
         },
         u"1100000"_s},
        {"AllInFolderOnly",
         [](TResultFixture& f) { f.Scanner.SelectAllItemsInFolder(f.RowOf(u"a"_s, u"Box\\A\\"_s), false); },
         u"1000100"_s}, // group 2 lies wholly in A: its first stays unchecked
        {"AllInFolderAndSubfolders",
         [](TResultFixture& f) { f.Scanner.SelectAllItemsInFolder(f.RowOf(u"a"_s, u"Box\\A\\"_s), true); },
         u"1100100"_s},
        {"OriginalsInFolderLeaveOtherGroups",
         [](TResultFixture& f) {
             f.Scanner.Items(5).Checked = true; // group 3 has no member in A and keeps its marks
             f.Scanner.SelectAllButItemsInFolder(f.RowOf(u"a"_s, u"Box\\A\\"_s), false);
         },
         u"0110010"_s},
        {"CustomFolderCancelledChangesNothing",
         [](TResultFixture& f) { f.Scanner.SelectAllItemsInCustomFolder(); }, u"0000000"_s},
        {"CustomFolderExactPathOnly",
         [](TResultFixture& f) {
             f.Picked = f.B;
             f.Scanner.SelectAllButItemsInCustomFolder();
         },
         u"1100000"_s}, // group 3 lies wholly in B: nothing checked there
        {"KeepNewest", [](TResultFixture& f) { f.Scanner.SelectAllButByReceivedTime(true); }, u"1101010"_s},
        {"KeepOldestSkipsDeleted",
         [](TResultFixture& f) {
             // Group a: item 0 is the oldest and stays, item 1 is checked, and the deleted item 2
             // stays unchecked; groups b and c keep their first.
             f.Scanner.Items(2).Deleted = true;
             f.Scanner.SelectAllButByReceivedTime(false);
         },
         u"0100101"_s},
        {"InvertLeavesDeletedAlone",
         [](TResultFixture& f) {
             // Item 0 keeps its unchecked mark; every other row flips from 0 to 1.
             f.Scanner.Items(0).Deleted = true;
             f.Scanner.InvertSelection();
         },
         u"0111111"_s},
    };
    for (const auto& c : cases) {
        TResultFixture f;
        c.Act(f);
        EXPECT_EQ(f.Checks(), c.Checks) << c.Name;
    }
}

TEST(OlResults, NewestWithinOneMillisecondKeepsOneOfThem) {
    TResultFixture f;
    // Times are in days, so 0.4 / 86,400,000 is 0.4 ms: items 3 and 4 now differ by less than a
    // millisecond, and exactly one of them must stay unchecked.
    f.Scanner.Items(3).ReceivedTime = f.Scanner.Items(4).ReceivedTime + 0.4 / 86'400'000.0;
    f.Scanner.SelectAllButByReceivedTime(true);
    EXPECT_EQ(int(f.Scanner.Items(3).Checked) + int(f.Scanner.Items(4).Checked), 1);
}

TEST(OlResults, DeleteWithProgressThenCleanRegroups) {
    TResultFixture f;
    std::vector<int> progress;
    // Progress counts all seven rows, truncated: 100 * 1 / 7 = 14.28 gives 14, then 28, 42, 57,
    // 71, 85, 100.
    f.Scanner.OnMoveProgress = [&](int p) {
        progress.push_back(p);
    };
    f.Scanner.Items(1).Checked = true;
    f.Scanner.Items(2).Checked = true;
    f.Scanner.Items(6).Checked = true;
    // The store no longer has the last one.
    std::erase_if(f.B->Items,
                  [&](const TMemoryMessage& m) { return m.EntryID == f.Scanner.Items(6).EntryID; });
    // Only two move: item 6 is missing from the store, so it stays checked and not deleted, and
    // Trash gets two.
    EXPECT_EQ(f.Scanner.DeleteSelected(), 2);
    EXPECT_EQ(progress, (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));
    EXPECT_TRUE(f.Scanner.Items(6).Checked);
    EXPECT_FALSE(f.Scanner.Items(6).Deleted);
    EXPECT_EQ(f.Trash->Items.size(), 2u);
    // Group a is left with item 0 alone and goes; groups b and c keep both members, so two
    // originals of 10 give SizeOriginals 20, while ItemsScanned still counts seven.
    f.Scanner.CleanResolved();
    // Group 1 kept one member and went; groups 2 and 3 are now 1 and 2.
    ASSERT_EQ(f.Scanner.Count(), 4);
    EXPECT_EQ(f.Scanner.Items(0).DupGroup, 1);
    EXPECT_EQ(f.Scanner.Items(3).DupGroup, 2);
    EXPECT_EQ(f.Scanner.DuplicateGroupCount(), 2);
    EXPECT_EQ(f.Scanner.DuplicateCount(), 2);
    EXPECT_EQ(f.Scanner.SizeOriginals(), 20);
    EXPECT_EQ(f.Scanner.ItemsScanned(), 7);
}

TEST(OlResults, ProgressOfThreeIsThirds) {
    test::TMemoryMail mail;
    auto* box = mail.AddStore(u"Box"_s);
    mail.DeletedItems = mail.AddFolder(box, u"Trash"_s);
    for (int i = 0; i < 3; ++i)
        mail.AddMail(box, Mail(u"x"_s, 1.0));
    TOlScanner scanner(mail.Factory());
    scanner.AddScanFolder(TOlFolder(*mail.Open()->GetFolderFromID(box->EntryID, box->StoreID)));
    scanner.ScanInThisThread();
    scanner.InvertSelection();
    std::vector<int> progress;
    scanner.OnMoveProgress = [&](int p) {
        progress.push_back(p);
    };
    EXPECT_EQ(scanner.DeleteSelected(), 3);
    // Three rows truncate to 33 and 66 before the final 100.
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
}

TEST(OlResults, MoveSkipsEmailsAlreadyThereAndCancelMovesNothing) {
    TResultFixture f;
    f.Scanner.InvertSelection();
    // All seven are checked but the picker cancels, so nothing moves.
    EXPECT_EQ(f.Scanner.MoveSelected(), 0); // picker cancelled
    f.Picked = f.A;
    // Rows already in A (items 0, 3, 4) are skipped and stay checked; the four moved rows lose
    // their marks, and A grows from 3 to 7.
    EXPECT_EQ(f.Scanner.MoveSelected(), 4); // three of the seven already lie in A
    EXPECT_EQ(f.Checks(), u"1001100"_s);
    EXPECT_EQ(f.A->Items.size(), 7u);
}

TEST(OlResults, RemoveFolderDropsAGroupLeftWithOneMember) {
    TResultFixture f;
    // Removing B's rows drops group c whole and group a's member in B; group a keeps two members,
    // so 7 - 3 = 4 rows remain.
    f.Scanner.RemoveItemsByFolder(f.RowOf(u"c"_s, u"Box\\B\\"_s), false);
    EXPECT_EQ(f.Scanner.Count(), 4); // group 3 gone, group 1 lost B's member
    EXPECT_EQ(f.Scanner.DuplicateGroupCount(), 2);
    // With subfolders, A and Sub together hold all four remaining rows, leaving the list empty, so
    // RemoveItem(0) is out of range.
    f.Scanner.RemoveItemsByFolder(f.RowOf(u"a"_s, u"Box\\A\\"_s), true);
    EXPECT_EQ(f.Scanner.Count(), 0);
    EXPECT_THROW(f.Scanner.RemoveItem(0), std::out_of_range);
}

} // namespace
} // namespace kestrix::email
