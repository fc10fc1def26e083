/*
 * Tests the rules that check files or prune the result list: keep-one-per-group by time, bit rate
 * or picture size, and the minimum sizes below which commands refuse. It also covers folder sets
 * built from trees, single folders, custom paths and mounts, plus set-originals,
 * select-duplicates-in and invert. Removal of folders, file types and resolved files is checked
 * with regrouping and new totals, as are menu caption text and the master-folder question. Fill
 * builds a ScanState from compact F rows and rebuilds its sort list; Checks and Names render the
 * outcome in storage order for comparison.
 */
#include "core/platform/dostime.h"
#include "core/results/resultlist.h"
#include "core/results/selectionrules.h"
#include "core/search/statisticstexts.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Aggregate order matters for the case tables: group, index into Folders, name, DOS time,
// resolved, checked, bit rate, size, then pixel count; in the picture cases the last two numbers
// are size and pixels.
struct F {
    int group;
    int folder;
    const char* name = "f";
    int time = 0;
    bool deleted = false;
    bool selected = false;
    int bitRate = 0;
    std::int64_t size = 100;
    int pixels = 0;
};

// A result built from rows in list order; folders are the PathTable entries given.
void Fill(ScanState& s, const std::vector<QString>& folders, const std::vector<F>& files) {
    // Both containers are cleared so one ScanState can be refilled between checks.
    s.DupFiles.clear();
    s.PathTable.clear();
    for (const QString& folder : folders)
        s.PathTable.push_back(folder);
    for (const F& f : files) {
        TFileInfoType& file = s.DupFiles.emplace_back();
        file.DuplicateNum = f.group;
        file.PathInd = f.folder;
        file.Name = QString::fromUtf8(f.name);
        file.Time = f.time;
        file.Deleted = f.deleted;
        file.Selected = f.selected;
        file.AudioInfo.edit().BitRate = f.bitRate;
        file.Size = f.size;
        // Only files given pixels get picture data, marked as read; width is the pixel count and
        // height 1, so the area equals the number given.
        if (f.pixels > 0) {
            TPictureInfo& picture = file.PictureInfo.edit();
            picture.Read = true;
            picture.Width = f.pixels;
            picture.Height = 1;
        }
    }
    // The sort list is rebuilt so the rows exist for the row-based calls.
    s.BuildSortList();
}

std::string Checks(const ScanState& s) {
    std::string out;
    for (const TFileInfoType& f : s.DupFiles)
        out += f.Selected ? 'x' : '.';
    return out;
}

// Each file prints as "name:group ", so groups renumbered after a removal show up.
std::string Names(const ScanState& s) {
    std::string out;
    for (const TFileInfoType& f : s.DupFiles)
        out += f.Name.toStdString() + ':' + std::to_string(f.DuplicateNum) + ' ';
    return out;
}

// /a/sub/ lies inside /a/, while /backup/a/ and /ab/ only share text with it, which tests
// whole-folder prefixes.
const std::vector<QString> Folders{u"/a/"_s, u"/b/"_s, u"/a/sub/"_s, u"/backup/a/"_s, u"/ab/"_s};

// Bit-rate ties go to the lower folder index: in the highest case a and b both have 320 but b sits
// in folder 0, so a and c are checked. LargestPicture compares pixels, not size: b has 800 pixels
// and only 100 bytes, yet stays. In the last case group 2 keeps c at time 50, which came in
// checked and is unchecked, while d stays checked.
TEST(LeaveOnlyOnePerGroup, KeepsOneUnresolvedFilePerGroupByTheRulesOrder) {
    const struct {
        const char* what;
        TKeepOneRule rule;
        std::vector<F> files;
        std::string checks;
    } cases[] = {
        {"newest keeps t3", TKeepOneRule::Newest, {{1, 0, "a", 10}, {1, 1, "b", 30}, {1, 2, "c", 20}}, "x.x"},
        {"oldest keeps t1", TKeepOneRule::Oldest, {{1, 0, "a", 10}, {1, 1, "b", 30}, {1, 2, "c", 20}}, ".xx"},
        {"resolved newest: keep t2, check t1",
         TKeepOneRule::Newest,
         {{1, 0, "a", 10}, {1, 1, "b", 30, true, true}, {1, 2, "c", 20}},
         "x.."},
        {"one unresolved: nothing checked",
         TKeepOneRule::Oldest,
         {{1, 0, "a", 10, false, true}, {1, 1, "b", 30, true, true}, {1, 2, "c", 20, true}},
         "..."},
        {"highest bit rate, tie to the lower folder",
         TKeepOneRule::HighestBitRate,
         {{1, 2, "a", 0, false, false, 320},
          {1, 0, "b", 0, false, false, 320},
          {1, 1, "c", 0, false, false, 128}},
         "x.x"},
        {"lowest bit rate, tie to the lower folder",
         TKeepOneRule::LowestBitRate,
         {{1, 2, "a", 0, false, false, 128},
          {1, 0, "b", 0, false, false, 320},
          {1, 1, "c", 0, false, false, 128}},
         "xx."},
        {"largest picture, not the largest file",
         TKeepOneRule::LargestPicture,
         {{1, 0, "a", 10, false, false, 0, 900, 400},
          {1, 1, "b", 30, false, false, 0, 100, 800},
          {1, 2, "c", 20, false, false, 0, 500, 600}},
         "x.x"},
        {"largest picture, of equal ones the newest",
         TKeepOneRule::LargestPicture,
         {{1, 0, "a", 10, false, false, 0, 100, 800},
          {1, 1, "b", 30, false, false, 0, 100, 800},
          {1, 2, "c", 50, false, false, 0, 100, 400}},
         "x.x"},
        {"groups apart",
         TKeepOneRule::Newest,
         {{1, 0, "a", 10}, {1, 1, "b", 30}, {2, 0, "c", 50, false, true}, {2, 1, "d", 40, false, true}},
         "x..x"},
    };
    // In every case resolved files end unchecked, even b in the third case, which came in checked;
    // with one unresolved file left, as in the fourth case, nothing gets checked.
    for (const auto& c : cases) {
        ScanState s;
        Fill(s, Folders, c.files);
        EXPECT_TRUE(LeaveOnlyOnePerGroup(s, c.rule)) << c.what;
        EXPECT_EQ(Checks(s), c.checks) << c.what;
    }
}

// Files of 2050, 2020 and 2010 (2044 on sets the sign bit of the DOS date word): once with the
// walk's nanosecond times, once as records that hold only the DOS value.
TEST(LeaveOnlyOnePerGroup, NewestAndOldestOrderByRealTimesPast2044) {
    const std::time_t years[] = {2'524'608'000, 1'577'836'800, 1'262'304'000}; // 2050, 2020, 2010
    // Each rule runs twice, once with nanosecond times and once with NoMTime so only the DOS value
    // is left; both runs expect the same marks, so 2050 counts as newest although its DOS value is
    // negative.
    for (const bool dosOnly : {false, true}) {
        for (const auto& [rule, checks] :
             {std::pair{TKeepOneRule::Newest, ".xx"}, {TKeepOneRule::Oldest, "xx."}}) {
            ScanState s;
            Fill(s, Folders, {{1, 0, "y2050"}, {1, 1, "y2020"}, {1, 2, "y2010"}});
            for (std::size_t i = 0; i < 3; ++i) {
                s.DupFiles[i].Time = UnixTimeToDosDateTime(years[i]);
                s.DupFiles[i].MTimeNs =
                    dosOnly ? TFileInfoType::NoMTime : std::int64_t{years[i]} * 1'000'000'000;
            }
            ASSERT_LT(s.DupFiles[0].Time, 0) << "the 2050 DOS value is negative as a signed number";
            EXPECT_TRUE(LeaveOnlyOnePerGroup(s, rule));
            EXPECT_EQ(Checks(s), checks) << (dosOnly ? "DOS values" : "real times");
        }
    }
}

// Two files within one DOS time (2 s): the later by nanoseconds is the newer.
TEST(LeaveOnlyOnePerGroup, NewestTellsFilesApartWithinTwoSeconds) {
    ScanState s;
    Fill(s, Folders, {{1, 0, "early"}, {1, 1, "late"}, {1, 2, "earliest"}});
    // All three share one DOS time; the offsets make "late" exactly one nanosecond newer than
    // "early", so "late" is kept and the other two are checked.
    const std::int64_t base = std::int64_t{1'600'000'000} * 1'000'000'000;
    const std::int64_t offsets[] = {400'000'000, 400'000'001, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        s.DupFiles[i].Time = UnixTimeToDosDateTime(1'600'000'000);
        s.DupFiles[i].MTimeNs = base + offsets[i];
    }
    EXPECT_TRUE(LeaveOnlyOnePerGroup(s, TKeepOneRule::Newest));
    EXPECT_EQ(Checks(s), "x.x");
}

TEST(MinimumListSizes, OneGroupOfTwoIsLeftAloneByTheThreeFileCommands) {
    // One group of two files, both in /a/: each command below returns false and leaves both the
    // marks and the file count unchanged.
    const std::vector<F> two{{1, 0, "a.jpg", 10}, {1, 0, "b.jpg", 20}};
    TSpecialFolders special;
    const struct {
        const char* what;
        std::function<bool(ScanState&)> command;
    } refused[] = {
        {"newest",
         [](ScanState& s) {
             return LeaveOnlyOnePerGroup(s, TKeepOneRule::Newest);
         }},
        {"oldest",
         [](ScanState& s) {
             return LeaveOnlyOnePerGroup(s, TKeepOneRule::Oldest);
         }},
        {"highest",
         [](ScanState& s) {
             return LeaveOnlyOnePerGroup(s, TKeepOneRule::HighestBitRate);
         }},
        {"lowest",
         [](ScanState& s) {
             return LeaveOnlyOnePerGroup(s, TKeepOneRule::LowestBitRate);
         }},
        {"drive",
         [&](ScanState& s) {
             // Unlike the default used below for a single folder, MinListSize::SelectOnMount makes
             // this call refuse a two-file list.
             return SelectDuplicatesIn(s, FoldersOnSameMount(s, u"/a/"_s, special),
                                       MinListSize::SelectOnMount);
         }},
        {"remove folder",
         [](ScanState& s) {
             return RemoveFoldersFromResults(s, FolderOnly(s, 0), {});
         }},
        {"remove tree",
         [](ScanState& s) {
             return RemoveFoldersFromResults(s, FolderTree(s, u"/a/"_s), {});
         }},
        {"remove type",
         [](ScanState& s) {
             return RemoveFileTypeFromResults(s, u".jpg"_s, {});
         }},
    };
    for (const auto& c : refused) {
        ScanState s;
        Fill(s, Folders, two);
        EXPECT_FALSE(c.command(s)) << c.what;
        EXPECT_EQ(Checks(s), "..") << c.what;
        EXPECT_EQ(s.DupFiles.size(), 2u) << c.what;
    }
    // "Folder" under "Select all duplicates in this" needs two files: both lie in /a/, so one
    // of them stays unchecked.
    ScanState s;
    Fill(s, Folders, two);
    EXPECT_TRUE(SelectDuplicatesIn(s, FolderOnly(s, 0)));
    EXPECT_EQ(Checks(s), ".x");
    // Below two files every command but "This File" refuses.
    ScanState one;
    Fill(one, Folders, {{1, 0, "a"}});
    EXPECT_FALSE(InvertSelection(one));
    EXPECT_FALSE(SelectDuplicatesIn(one, FolderOnly(one, 0)));
    EXPECT_FALSE(SetOriginalFolders(one, FolderOnly(one, 0)));
    EXPECT_FALSE(CleanResolvedFromList(one, {}));
    EXPECT_TRUE(SetOriginalFile(one, 0));
}

TEST(FolderSets, TreesAreWholeFolderPrefixesAndCustomPathsExact) {
    ScanState s;
    Fill(s, Folders, {});
    // Renders membership per Folders index as x or ., in the order /a/, /b/, /a/sub/, /backup/a/,
    // /ab/.
    auto members = [&](const TFolderSet& set) {
        std::string out;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(Folders.size()); ++i)
            out += set.Contains(i) ? 'x' : '.';
        return out;
    };
    EXPECT_EQ(members(FolderTree(s, u"/a/"_s)), "x.x..") << "not /backup/a/ nor /ab/";
    // A tree path without a trailing slash picks the same folders.
    EXPECT_EQ(members(FolderTree(s, u"/a"_s)), "x.x..");
    EXPECT_EQ(members(FolderOnly(s, 1)), ".x...");
    // Without subfolders a custom path matches one folder exactly, with or without its trailing
    // slash; with the flag set, "/backup" also takes /backup/a/.
    EXPECT_EQ(members(CustomPathFolders(s, u"/a/sub"_s, false)), "..x..");
    EXPECT_EQ(members(CustomPathFolders(s, u"/A/"_s, false)), ".....") << "case matters";
    EXPECT_EQ(members(CustomPathFolders(s, u"/backup"_s, true)), "...x.");
    EXPECT_TRUE(CustomPathFolders(s, u"/nowhere"_s, true).IsEmpty());
}

TEST(FolderSets, SameMountTakesTheFoldersOfTheFocusedFilesMountPoint) {
    ScanState s;
    Fill(s, {u"/home/u/x/"_s, u"/media/usb/y/"_s, u"/home/u/z/"_s, u"/media/usb2/w/"_s}, {});
    TSpecialFolders special;
    // Mounts are given as mount point and file-system type; the /home/u/ folders fall under "/"
    // because no other listed mount contains them.
    special.Mounts = {{u"/"_s, u"ext4"_s}, {u"/media/usb/"_s, u"vfat"_s}, {u"/media/usb2/"_s, u"vfat"_s}};
    const TFolderSet set = FoldersOnSameMount(s, u"/home/u/x/"_s, special);
    EXPECT_TRUE(set.Contains(0));
    EXPECT_FALSE(set.Contains(1));
    EXPECT_TRUE(set.Contains(2));
    EXPECT_FALSE(set.Contains(3));
    // The focused folder may lack its trailing slash, and /media/usb/ is not a whole-folder prefix
    // of /media/usb2/w/.
    const TFolderSet usb = FoldersOnSameMount(s, u"/media/usb/y"_s, special);
    EXPECT_TRUE(usb.Contains(1));
    EXPECT_FALSE(usb.Contains(3)) << "/media/usb2/ is another mount";
}

TEST(SetOriginals, ChosenFilesStayUncheckedTheirGroupsOthersAreChecked) {
    // Group 1: /a/ and /b/; group 2: /b/ twice (no file in /a/); group 3: /a/sub/, /b/ resolved, /b/.
    const std::vector<F> files{{1, 0, "a"}, {1, 1, "b"},          {2, 1, "c", 0, false, true}, {2, 1, "d"},
                               {3, 2, "e"}, {3, 1, "f", 0, true}, {3, 1, "g", 0, false, true}};
    ScanState s;
    Fill(s, Folders, files);
    // With /a/ as original folder, group 1 keeps a and checks b; groups 2 and 3 have no file
    // directly in /a/, so c and g stay checked and d and e stay unchecked.
    EXPECT_TRUE(SetOriginalFolders(s, FolderOnly(s, 0)));
    EXPECT_EQ(Checks(s), ".xx...x") << "group 2 and 3 keep their marks";

    Fill(s, Folders, files);
    // The tree adds /a/sub/, so group 3 now keeps e and checks g; f is resolved and left
    // unchecked, giving the same marks.
    EXPECT_TRUE(SetOriginalFolders(s, FolderTree(s, u"/a/"_s)));
    EXPECT_EQ(Checks(s), ".xx...x") << "resolved f is never checked";

    Fill(s, Folders, files);
    // No folder matches, so the call returns false and the marks stay as filled.
    EXPECT_FALSE(SetOriginalFolders(s, CustomPathFolders(s, u"/none/"_s, false)));
    EXPECT_EQ(Checks(s), "..x...x");

    Fill(s, Folders, files);
    // Row 4 is e: every other file in group 3 is checked, resolved f included, and groups 1 and 2
    // are untouched.
    EXPECT_TRUE(SetOriginalFile(s, 4));
    EXPECT_EQ(Checks(s), "..x..xx") << "This File checks the resolved file too";
}

TEST(SelectDuplicatesIn, EveryGroupKeepsOneUnresolvedUncheckedFile) {
    const struct {
        const char* what;
        std::vector<F> files;
        std::int32_t folder;
        std::string checks;
    } cases[] = {
        {"both in the folder: the first stays unchecked",
         {{1, 0, "a"}, {1, 0, "b"}, {2, 1, "c"}, {2, 0, "d"}},
         0,
         ".x.x"},
        {"the other copy is resolved",
         {{1, 0, "a"}, {1, 1, "b", 0, true}, {2, 1, "c"}, {2, 0, "d"}},
         0,
         "...x"},
        {"other copy already checked", {{1, 0, "a"}, {1, 1, "b", 0, false, true}}, 0, ".x"},
        {"already checked files are no change",
         {{1, 0, "a", 0, false, true}, {1, 0, "b"}, {1, 1, "c"}},
         0,
         "xx."},
    };
    // In the first case a and b share /a/, so only b is checked, and d goes too. When b is
    // resolved, a is group 1's last unresolved copy and stays unchecked. When b is already
    // checked, a is left alone, yet the call still returns true.
    for (const auto& c : cases) {
        ScanState s;
        Fill(s, Folders, c.files);
        EXPECT_TRUE(SelectDuplicatesIn(s, FolderOnly(s, c.folder))) << c.what;
        EXPECT_EQ(Checks(s), c.checks) << c.what;
    }
}

TEST(InvertSelection, ResolvedRowsStayAsTheyAre) {
    ScanState s;
    Fill(s, Folders,
         {{1, 0, "a", 0, false, true}, {1, 1, "b"}, {1, 2, "c", 0, true}, {1, 1, "d", 0, true, true}});
    // a was checked and is cleared, and b is checked; c and d are resolved and keep their marks,
    // whichever they were.
    EXPECT_TRUE(InvertSelection(s));
    EXPECT_EQ(Checks(s), ".x.x");
}

TEST(RemoveFromResults, DropsMatchesAndLoneFilesRenumbersAndRebuildsTotals) {
    // Group 1 in /a/ and /b/, group 2 in /b/ only, group 3 with two files in /a/sub/ and one in /b/.
    const std::vector<F> files{{1, 0, "a1", 0, false, false, 0, 10}, {1, 1, "b1", 0, false, false, 0, 10},
                               {2, 1, "b2", 0, false, true, 0, 20},  {2, 1, "b3", 0, false, false, 0, 20},
                               {3, 2, "s1", 0, false, false, 0, 30}, {3, 2, "s2", 0, false, true, 0, 30},
                               {3, 1, "b4", 0, false, false, 0, 30}};
    ScanState s;
    Fill(s, Folders, files);
    // Removing a1 leaves b1 alone, so group 1 is dropped entirely; groups 2 and 3 are renumbered 1
    // and 2.
    EXPECT_TRUE(RemoveFoldersFromResults(s, FolderOnly(s, 0), {}));
    EXPECT_EQ(Names(s), "b2:1 b3:1 s1:2 s2:2 b4:2 ") << "group 1 went whole: one file would stay alone";
    EXPECT_EQ(Checks(s), "x..x.");
    // The totals are rebuilt from what is left: one file per group counts as original (20 + 30 =
    // 50) and the other three as duplicates (20 + 30 + 30 = 80).
    EXPECT_EQ(s.OrigSizeTotal, 50);
    EXPECT_EQ(s.DupSizeTotal, 80);
    EXPECT_EQ(StatisticsTexts(ResultStatistics(s)).Duplicates, u"2 + 3");
    ASSERT_EQ(s.DupSortList.size(), 5u);
    // Each sort-list row points at its own index again, so no row refers to a removed file.
    for (std::size_t row = 0; row < 5; ++row)
        EXPECT_EQ(s.DupSortList[row].RealNumber, static_cast<std::int32_t>(row));
    EXPECT_EQ(s.PathTable.size(), Folders.size()) << "folders stay";

    Fill(s, Folders, files);
    EXPECT_TRUE(RemoveFoldersFromResults(s, FolderTree(s, u"/a/"_s), {}));
    EXPECT_EQ(Names(s), "b2:1 b3:1 ") << "/a/sub/ goes with /a/, and b4 is left alone";
    EXPECT_EQ(StatisticsTexts(ResultStatistics(s)).Duplicates, u"1 + 1");

    Fill(s, Folders, files);
    EXPECT_TRUE(RemoveFoldersFromResults(s, FolderOnly(s, 1), {}));
    // Removing /b/ takes b1 to b4; a1 is then alone and dropped, leaving s1 and s2 as group 1.
    EXPECT_EQ(Names(s), "s1:1 s2:1 ");
    EXPECT_FALSE(RemoveFoldersFromResults(s, FolderOnly(s, 1), {})) << "needs three files";
}

TEST(RemoveFromResults, FileTypeComparesTheLastExtensionIgnoringCase) {
    const std::vector<F> files{{1, 0, "a.JPG"}, {1, 1, "b.jpg"}, {1, 2, "c.jpeg"},   {1, 1, "d.jpeg"},
                               {2, 0, "noext"}, {2, 1, "noext"}, {2, 2, "x.tar.jpg"}};
    const struct {
        QString extension;
        std::string left;
    } cases[] = {
        {u".JPG"_s, "c.jpeg:1 d.jpeg:1 noext:2 noext:2 "},
        {u".jpeg"_s, "a.JPG:1 b.jpg:1 noext:2 noext:2 x.tar.jpg:2 "},
        {FileExtension(u"noext"_s), "a.JPG:1 b.jpg:1 c.jpeg:1 d.jpeg:1 noext:2 noext:2 x.tar.jpg:2 "},
    };
    // ".JPG" also removes b.jpg and x.tar.jpg, since only the last extension counts and case is
    // ignored; group 2 keeps its two extensionless files. The third case removes nothing, yet the
    // call still reports success.
    for (const auto& c : cases) {
        ScanState s;
        Fill(s, Folders, files);
        EXPECT_TRUE(RemoveFileTypeFromResults(s, c.extension, {}));
        EXPECT_EQ(Names(s), c.left) << c.extension.toStdString();
    }
    EXPECT_EQ(FileExtension(u"a.b.JPG"_s), u".JPG");
    EXPECT_EQ(FileExtension(u"noext"_s), QString());
}

TEST(RemoveFromResults, AViewOrderThatIsNotReSortedStaysValid) {
    // Sorted by the CRC column, whose sort keeps the previous order: rows must still name the
    // files they showed, at their new indexes.
    ScanState s;
    Fill(s, Folders, {{1, 0, "a1"}, {1, 1, "b1"}, {2, 1, "b2"}, {2, 0, "a2"}, {3, 1, "b3"}, {3, 2, "s3"}});
    // Sorting by group with direction 1 lists the rows as s3 b3 a2 b2 b1 a1, and the CRC sort
    // keeps that order.
    SortByColumn(s, TKSXColumn::ecDupGroup, 1, DefaultMusicCompareColumns);
    SortByColumn(s, TKSXColumn::ecCRC, 1, DefaultMusicCompareColumns);
    TViewOrder byCrc;
    byCrc.Column = TKSXColumn::ecCRC;
    byCrc.Direction = 1;
    // Removing /a/sub/ drops s3 and leaves b3 alone, so it goes as well; the remaining rows keep
    // their old relative order at new indexes.
    EXPECT_TRUE(RemoveFoldersFromResults(s, FolderOnly(s, 2), byCrc));
    ASSERT_EQ(s.DupSortList.size(), 4u);
    QStringList rows;
    for (int row = 0; row < 4; ++row)
        rows << FileAtRow(s, row).Name;
    EXPECT_EQ(rows.join(u' '), u"a2 b2 b1 a1");
}

TEST(CleanResolvedFromList, KeepsGroupsWithTwoUnresolvedFiles) {
    ScanState s;
    Fill(s, Folders,
         {{1, 0, "a", 0, true, false, 0, 10},
          {1, 1, "b", 0, false, true, 0, 10},
          {1, 2, "c", 0, false, false, 0, 10},
          {2, 0, "d", 0, true, false, 0, 20},
          {2, 1, "e", 0, true, false, 0, 20},
          {2, 2, "f", 0, false, false, 0, 20},
          {3, 0, "g", 0, false, false, 0, 30},
          {3, 1, "h", 0, false, true, 0, 30}});
    // Group 1 drops resolved a, keeping b and c; group 2 has only f unresolved and is removed
    // whole; group 3 is untouched and renumbered 2.
    EXPECT_TRUE(CleanResolvedFromList(s, {}));
    EXPECT_EQ(Names(s), "b:1 c:1 g:2 h:2 ");
    EXPECT_EQ(Checks(s), "x..x");
    // Both totals are 10 + 30: one file per remaining group is original and the other a duplicate.
    EXPECT_EQ(s.OrigSizeTotal, 40);
    EXPECT_EQ(s.DupSizeTotal, 40);
    EXPECT_EQ(StatisticsTexts(ResultStatistics(s)).DiskUsing, u"40 B + 40 B");
    EXPECT_EQ(s.DupSortList.size(), 4u);
}

TEST(MenuCaptionWithDetail, ReplacesFromTheFirstDashOrAppends) {
    const struct {
        QString caption, detail, result;
    } cases[] = {
        {u"Folder"_s, u"/photos/"_s, u"Folder - /photos/"_s},
        {u"Folder - /photos/"_s, u"/music/my-songs/"_s, u"Folder - /music/my-songs/"_s},
        {u"Folder - /photos/"_s, QString(), u"Folder "_s},
        {u"Folder"_s, QString(), u"Folder"_s},
    };
    // Whatever follows the first dash is replaced, so the dash inside "my-songs" never matters; an
    // empty detail cuts the caption back to before the dash, keeping the space.
    for (const auto& c : cases)
        EXPECT_EQ(MenuCaptionWithDetail(c.caption, c.detail), c.result);
}

// As the checks below show, a true return means the check is refused. Answering No with the box
// ticked refuses once and sets the flag, after which the question is skipped and the check
// allowed. The callback gets the box's starting state, here false.
TEST(AskSelectMaster, NoWithTheBoxTickedRefusesOnceThenStopsAsking) {
    bool disable = false;
    int asked = 0;
    EXPECT_TRUE(AskSelectMaster(disable, [&](bool boxStart) {
        ++asked;
        EXPECT_FALSE(boxStart);
        return TMasterAnswer{false, true};
    }));
    EXPECT_TRUE(disable);
    EXPECT_FALSE(AskSelectMaster(disable, [&](bool) {
        ++asked;
        return TMasterAnswer{false, false};
    }));
    EXPECT_EQ(asked, 1);
    bool fresh = false;
    // Answering Yes allows the check and leaves the flag unset.
    EXPECT_FALSE(AskSelectMaster(fresh, [](bool) { return TMasterAnswer{true, false}; }));
    EXPECT_FALSE(fresh);
}

} // namespace
} // namespace kestrix
