/*
 * Frees room for the new last column by narrowing the ones before it in three ever smaller steps,
 * stopping at the first step that narrows any column. Example: with 3 earlier columns the share is
 * 33, so a width of 70 (over 66) drops to 37 and a width of 60 is left alone.
 */
#include "core/results/columnroom.h"

namespace kestrix {

void MakeRoomForNewColumn(std::vector<int>& widths) {
    const int before = static_cast<int>(widths.size()) - 1;
    // Fewer than two widths means no column stands before the new one.
    if (before < 1)
        return;
    for (int i = before - 1; i >= 0; --i) {
        if (widths[static_cast<std::size_t>(i)] > 200) {
            widths[static_cast<std::size_t>(i)] -= 100;
            return;
        }
    }
    const int share = 100 / before;
    bool narrowed = false;
    for (int i = before - 1; i >= 0; --i) {
        int& w = widths[static_cast<std::size_t>(i)];
        if (w > 2 * share) {
            w -= share;
            narrowed = true;
        }
    }
    if (narrowed)
        return;
    for (int i = before - 1; i >= 0; --i) {
        int& w = widths[static_cast<std::size_t>(i)];
        if (w > 1)
            w -= 1;
    }
}

} // namespace kestrix
