#pragma once

#include <vector>

namespace kestrix {

// Narrows the columns before a newly shown one (the last of `widths`, which are in display
// order) so that it fits: the rightmost column wider than 200 gives 100 pixels; else every
// column wider than twice the share (100 / columns shown before) gives the share; else every
// column wider than 1 gives 1 pixel.
void MakeRoomForNewColumn(std::vector<int>& widths);

} // namespace kestrix
