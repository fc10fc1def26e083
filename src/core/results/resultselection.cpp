/*
 * Totals the checked files for the status panel and applies the list's click rules. It decides
 * when checking a master file, one by one or across a Shift-click range, needs confirmation,
 * checks a whole range, and clears every check. Rows map to DupFiles through FileAtRow, so ranges
 * must lie within the list's rows.
 */
#include "core/results/resultselection.h"

#include "core/results/resultlist.h"
#include "core/search/statisticstexts.h"

#include <algorithm>
#include <unordered_set>

namespace kestrix {

TSelectionTotals CountSelected(const ScanState& state) {
    TSelectionTotals totals;
    std::unordered_set<TFileId, TFileIdHash> counted; // names of one file free its space once
    for (const TFileInfoType& file : state.DupFiles) {
        if (!file.Selected)
            continue;
        ++totals.Count;
        // A file with several hard links adds its size only when its id is first inserted. For
        // example, two checked names of one inode with Size 100 give Count 2 and Size 100. Inode 0
        // is taken as unknown, and such a file is always counted.
        if (file.Links <= 1 || file.Inode == 0 || counted.insert(state.FileIdOf(file)).second)
            totals.Size += file.Size;
    }
    return totals;
}

QString SelectedPanelText(const TSelectionTotals& totals) {
    return SelectedCountText(totals.Count, totals.Size);
}

bool NeedsMasterConfirmation(const ScanState& state, const TFileInfoType& file, bool sourceTarget) {
    return !file.Selected && !file.Deleted && IsMasterFile(state, file, sourceTarget);
}

TRowRange ShiftClickRange(int anchor, int row) {
    // With no anchor (negative), the range is the clicked row alone.
    if (anchor < 0)
        return {row, row};
    return {std::min(anchor, row), std::max(anchor, row)};
}

bool RangeNeedsMasterConfirmation(const ScanState& state, TRowRange range, bool sourceTarget) {
    // Stops at the first row that needs confirmation.
    for (int row = range.First; row <= range.Last; ++row)
        if (NeedsMasterConfirmation(state, FileAtRow(state, row), sourceTarget))
            return true;
    return false;
}

void CheckRange(ScanState& state, TRowRange range) {
    for (int row = range.First; row <= range.Last; ++row) {
        TFileInfoType& file = FileAtRow(state, row);
        // Resolved (deleted) rows are skipped, so they never become checked.
        if (!file.Deleted)
            file.Selected = true;
    }
}

bool DeselectAll(ScanState& state) {
    // A single-file list keeps its check, matching MinListSize::DeselectAll.
    if (state.DupFiles.size() < 2)
        return false;
    for (TFileInfoType& file : state.DupFiles)
        file.Selected = false;
    return true;
}

} // namespace kestrix
