/*
 * Exercises the selection helpers behind the result list: totals for the status panel, shift-click
 * ranges that check rows in display order, the master-file confirmation, which clicked columns
 * toggle a row, deselect-all, and the width reclaiming done when a column is added. Most tests
 * share SixFiles. Its Checks helper reports Selected flags in DupFiles storage order, not row
 * order.
 */
#include "core/results/columnroom.h"
#include "core/results/resultlist.h"
#include "core/results/resultselection.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Six files in two groups; the first two folders are master folders in master select mode.
struct SixFiles : ScanState {
    SixFiles();
};
// Path indexes below FirstTargetPathIndex (here /m/ and /m2/) are master folders, so f0 and f3 are
// the master files; f0..f2 form group 1 and f3..f5 group 2, with sizes 1000 to 6000 bytes.
SixFiles::SixFiles() {
    ScanState& s = *this;
    s.PathTable = {u"/m/"_s, u"/m2/"_s, u"/r/"_s};
    s.FirstTargetPathIndex = 2;
    const int paths[] = {0, 2, 2, 1, 2, 2};
    for (int i = 0; i < 6; ++i) {
        TFileInfoType& f = s.DupFiles.emplace_back();
        f.Name = u"f%1"_s.arg(i);
        f.PathInd = paths[i];
        f.Size = 1000 * (i + 1);
        f.DuplicateNum = i < 3 ? 1 : 2;
    }
    s.BuildSortList();
}

std::vector<bool> Checks(const ScanState& s) {
    std::vector<bool> checks;
    for (const TFileInfoType& f : s.DupFiles)
        checks.push_back(f.Selected);
    return checks;
}

TEST(CountSelected, CountsResolvedFilesTooAndFormatsThePanel) {
    SixFiles s;
    EXPECT_EQ(SelectedPanelText(CountSelected(s)), u"0 / 0 B");
    s.DupFiles[0].Size = 1536;
    s.DupFiles[0].Selected = true;
    // 1536 bytes is 1.5 KB, and the panel shows it as 2 KB.
    EXPECT_EQ(SelectedPanelText(CountSelected(s)), u"1 / 2 KB");
    // A resolved file that is still checked counts in both the number and the size: 1536 + 5000.
    s.DupFiles[4].Selected = true;
    s.DupFiles[4].Deleted = true;
    const TSelectionTotals t = CountSelected(s);
    EXPECT_EQ(t.Count, 2);
    EXPECT_EQ(t.Size, 1536 + 5000);
}

TEST(ShiftClick, RangeInEitherOrderChecksOnlyUnresolvedFilesAndNeverClears) {
    // Without an anchor (-1) the range is just the clicked row; otherwise the two rows are put in
    // ascending order.
    EXPECT_EQ(ShiftClickRange(-1, 4).First, 4);
    EXPECT_EQ(ShiftClickRange(-1, 4).Last, 4);
    EXPECT_EQ(ShiftClickRange(5, 2).First, 2);
    EXPECT_EQ(ShiftClickRange(5, 2).Last, 5);

    SixFiles s;
    s.DupFiles[3].Deleted = true;
    s.DupFiles[4].Selected = true;
    // Rows 2 to 5: f3 is resolved and stays unchecked, f4 was checked and stays so, and f2 and f5
    // get checked.
    CheckRange(s, ShiftClickRange(5, 2));
    EXPECT_EQ(Checks(s), (std::vector<bool>{false, false, true, false, true, true}));
    // A second range adds f0 and leaves the earlier checks in place.
    CheckRange(s, ShiftClickRange(-1, 0));
    EXPECT_EQ(Checks(s), (std::vector<bool>{true, false, true, false, true, true}));
}

TEST(ShiftClick, RangeFollowsTheDisplayOrder) {
    SixFiles s;
    SortByColumn(s, TKSXColumn::ecDupGroup, 1, DefaultMusicCompareColumns); // rows show f5 .. f0
    // Rows 0 and 1 now hold f5 and f4, so those two are checked rather than f0 and f1.
    CheckRange(s, ShiftClickRange(0, 1));
    EXPECT_EQ(Checks(s), (std::vector<bool>{false, false, false, false, true, true}));
}

TEST(MasterConfirmation, OnlyForUncheckedUnresolvedMasterFilesInMasterSelectMode) {
    SixFiles s;
    EXPECT_TRUE(NeedsMasterConfirmation(s, s.DupFiles[0], true));
    EXPECT_TRUE(NeedsMasterConfirmation(s, s.DupFiles[3], true));
    EXPECT_FALSE(NeedsMasterConfirmation(s, s.DupFiles[0], false)) << "mode off";
    EXPECT_FALSE(NeedsMasterConfirmation(s, s.DupFiles[1], true)) << "search-range file";
    s.DupFiles[0].Selected = true;
    EXPECT_FALSE(NeedsMasterConfirmation(s, s.DupFiles[0], true)) << "unchecking never asks";
    s.DupFiles[3].Deleted = true;
    EXPECT_FALSE(NeedsMasterConfirmation(s, s.DupFiles[3], true));

    // Rows 0..2 hold f0, f1 and f2; with f0 checked only search-range files remain, so no question
    // is needed until f0 is unchecked again.
    EXPECT_FALSE(RangeNeedsMasterConfirmation(s, {0, 2}, true));
    s.DupFiles[0].Selected = false;
    EXPECT_TRUE(RangeNeedsMasterConfirmation(s, {0, 2}, true));
    EXPECT_FALSE(RangeNeedsMasterConfirmation(s, {1, 2}, true));
}

TEST(ClickTogglesRow, FirstTwoCreatedColumnsOrTheLeftmostShown) {
    EXPECT_TRUE(ClickTogglesRow(0, false));
    EXPECT_TRUE(ClickTogglesRow(1, false));
    EXPECT_FALSE(ClickTogglesRow(2, false));
    // The second argument marks the column as the leftmost shown, which makes any column index
    // toggle.
    EXPECT_TRUE(ClickTogglesRow(4, true));
}

TEST(DeselectAll, NeedsTwoFiles) {
    SixFiles s;
    s.DupFiles[1].Selected = s.DupFiles[5].Selected = true;
    EXPECT_TRUE(DeselectAll(s));
    EXPECT_EQ(CountSelected(s).Count, 0);
    // Cut down to one file, DeselectAll refuses and leaves that file's check as it was.
    s.DupFiles.resize(1);
    s.DupFiles[0].Selected = true;
    EXPECT_FALSE(DeselectAll(s));
    EXPECT_TRUE(s.DupFiles[0].Selected);
}

TEST(MakeRoomForNewColumn, WideColumnFirstThenSharesThenSinglePixels) {
    const struct {
        std::vector<int> before;
        std::vector<int> after;
    } cases[] = {
        {{200, 250, 80, 100}, {200, 150, 80, 100}}, // the rightmost column over 200 gives 100
        {{300, 100, 50, 100}, {200, 100, 50, 100}},
        {{200, 120, 60, 100}, {167, 87, 60, 100}}, // share 33: columns over 66 give 33
        {{40, 30, 20, 100}, {39, 29, 19, 100}},    // nothing over 66: one pixel each
        {{1, 100}, {1, 100}},                      // share 100; a 1-pixel column stays
        {{100}, {100}},                            // only the new column
    };
    // The last width is the new column's and is never shrunk; only the columns left of it give
    // room.
    for (const auto& c : cases) {
        std::vector<int> widths = c.before;
        MakeRoomForNewColumn(widths);
        EXPECT_EQ(widths, c.after);
    }
}

} // namespace
} // namespace kestrix
