#pragma once

#include "core/compare/comparators.h"
#include "core/scan/filerecords.h"

#include <atomic>
#include <functional>

namespace kestrix {

// Called between the two passes of a sort: where the window lets pending events run.
using TBetweenPasses = std::function<void()>;

// Sorts list[first..last] in place by the comparator. Between the quicksort pass and the
// insertion pass it calls betweenPasses and then tests *stopRequested: when set, the sort ends
// there, leaving the range only partly ordered, and the result is false. An empty range
// (last < first) or one entry is left unchanged. Throws std::out_of_range for indexes outside
// the list.
bool SortFileList(TFileList& list, int first, int last, bool descending, TComparator comparator,
                  const TCompareContext& ctx, const std::atomic<bool>* stopRequested = nullptr,
                  const TBetweenPasses& betweenPasses = {});

// Reorders index[first..last] so that the records of list they point to (RealNumber) follow the
// comparator; only index entries move. The same two passes, with betweenPasses but no stop test.
// ctx carries the path table. Note the order of last and first.
void SortIndexList(const TFileList& list, TSortList& index, const TCompareContext& ctx, bool descending,
                   TComparator comparator, int last, int first, const TBetweenPasses& betweenPasses = {});

} // namespace kestrix
