#pragma once

#include "core/compare/comparators.h"
#include "core/scan/filerecords.h"

namespace kestrix {

// Sorts list[first..last] into exactly the order SortFileList gives (the same two passes on the
// same comparison results), without a stop test. Short ranges compare their records directly,
// so the many small size groups of a comparison do not build collation keys for every sort.
void SortRun(TFileList& list, int first, int last, bool descending, TComparator comparator,
             const TCompareContext& ctx);

} // namespace kestrix
