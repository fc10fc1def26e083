#pragma once

#include "core/scan/scanstate.h"

#include <cstdint>
#include <QString>

namespace kestrix {

// The files checked in the result list and the space they take.
struct TSelectionTotals {
    std::int64_t Count = 0; // checked names
    std::int64_t Size = 0;  // each file (device, inode) once, however many of its names are checked
};

// Counts over all of DupFiles, resolved files included.
TSelectionTotals CountSelected(const ScanState& state);
// The "Selected:" panel: count, " / " and the size text.
QString SelectedPanelText(const TSelectionTotals& totals);

// In master select mode, a file whose folder was found in the first pass is a master file.
inline bool IsMasterFile(const ScanState& state, const TFileInfoType& file, bool sourceTarget) {
    return sourceTarget && file.PathInd < state.FirstTargetPathIndex;
}

// Whether checking this file needs the master confirmation: an unchecked, unresolved master file.
bool NeedsMasterConfirmation(const ScanState& state, const TFileInfoType& file, bool sourceTarget);

// Whether a plain left click on a cell changes its row: the first two columns in creation
// order, or whichever column is displayed leftmost.
inline bool ClickTogglesRow(int creationIndex, bool displayedLeftmost) {
    return creationIndex == 0 || creationIndex == 1 || displayedLeftmost;
}

// The rows of a Shift-click: from the anchor to the row in either order; the row alone without
// an anchor.
struct TRowRange {
    int First = 0;
    int Last = 0;
};
TRowRange ShiftClickRange(int anchor, int row);

// Whether the range holds a master file that checking it would newly select.
bool RangeNeedsMasterConfirmation(const ScanState& state, TRowRange range, bool sourceTarget);

// Checks every unresolved file of the range; never clears a check.
void CheckRange(ScanState& state, TRowRange range);

// Clears every check; lists of fewer than two files are left alone. False when nothing was done.
bool DeselectAll(ScanState& state);

} // namespace kestrix
