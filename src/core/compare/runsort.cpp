#include "core/compare/runsort.h"

#include "core/compare/sorting.h"
#include "core/compare/twopasssort.h"

#include <numeric>
#include <vector>

namespace kestrix {

namespace {

// Beyond this length, keys made once per record cost less than collating pairs of names.
constexpr int DirectLimit = 32;

} // namespace

void SortRun(TFileList& list, int first, int last, bool descending, TComparator comparator,
             const TCompareContext& ctx) {
    if (last <= first)
        return;
    // Folder texts are built per comparison in the direct sort, once per folder in the keys.
    if (last - first + 1 > DirectLimit || comparator == TComparator::OrderByFolder) {
        SortFileList(list, first, last, descending, comparator, ctx);
        return;
    }
    std::vector<int> order(static_cast<std::size_t>(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    const auto cmp = [&](int a, int b) {
        return CompareFiles(comparator, list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)],
                            descending, ctx);
    };
    const auto end = static_cast<std::ptrdiff_t>(order.size()) - 1;
    twopass::QuickPass(order, 0, end, cmp);
    twopass::InsertionPass(order, 0, end, cmp);
    std::vector<TFileInfoType> moved;
    moved.reserve(order.size());
    for (const int from : order)
        moved.push_back(std::move(list[static_cast<std::size_t>(from)]));
    std::move(moved.begin(), moved.end(), list.begin() + first);
}

} // namespace kestrix
