#include "compare/sorting.h"

#include "compare/comparatorlogic.h"
#include "compare/sortkeys.h"
#include "compare/twopasssort.h"

#include <numeric>
#include <stdexcept>
#include <vector>

// Both sorts run the two passes on a permutation of slots (small entries carrying the first key)
// and move the records or index entries once at the end. The passes decide only by comparison results, so the
// permutation is the one sorting the records in place would give, also when the sort stops
// between the passes; moving a 90-byte record per swap is what this saves.

namespace kestrix {

namespace {

// A slot with the hot key of its record, so that most comparisons read only the two entries.
struct TSortEntry {
    std::uint64_t Hot;
    TSortKeys::Item Slot;
};
using Order = std::vector<TSortKeys::Item>;

void CheckRange(std::size_t size, int first, int last) {
    if (first < 0 || static_cast<std::size_t>(last) >= size)
        throw std::out_of_range("sort range outside the list");
}

// Runs the passes over slots 0..n-1 and returns the slots in their new order; complete is false
// when the sort stopped between the passes.
Order SortSlots(const TSortKeys& keys, TComparator comparator, bool descending,
                const std::atomic<bool>* stopRequested, const TBetweenPasses& betweenPasses, bool& complete) {
    std::vector<TSortEntry> entries(static_cast<std::size_t>(keys.size()));
    for (TSortKeys::Item slot = 0; slot < keys.size(); ++slot)
        entries[static_cast<std::size_t>(slot)] = {keys.Hot(slot), slot};
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(entries.size()) - 1;
    complete = comparelogic::WithComparator(comparator, keys, descending, [&](auto cmp) {
        const auto byEntry = [&cmp, descending](const TSortEntry& x, const TSortEntry& y) {
            if (x.Hot != y.Hot)
                return comparelogic::Directed(x.Hot < y.Hot ? -1 : 1, descending);
            return cmp(x.Slot, y.Slot);
        };
        twopass::QuickPass(entries, 0, last, byEntry);
        if (betweenPasses)
            betweenPasses();
        if (stopRequested != nullptr && stopRequested->load())
            return false;
        twopass::InsertionPass(entries, 0, last, byEntry);
        return true;
    });
    Order order;
    order.reserve(entries.size());
    for (const TSortEntry& e : entries)
        order.push_back(e.Slot);
    return order;
}

// Puts the element at first + order[k] to first + k for every k, following the cycles of the
// permutation so that each element moves once.
template <class T> void Permute(std::vector<T>& items, std::size_t first, Order& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] < 0 || static_cast<std::size_t>(order[start]) == start)
            continue;
        T held = std::move(items[first + start]);
        std::size_t to = start;
        for (;;) {
            const auto from = static_cast<std::size_t>(order[to]);
            order[to] = -1;
            if (from == start) {
                items[first + to] = std::move(held);
                break;
            }
            items[first + to] = std::move(items[first + from]);
            to = from;
        }
    }
}

} // namespace

bool SortFileList(TFileList& list, int first, int last, bool descending, TComparator comparator,
                  const TCompareContext& ctx, const std::atomic<bool>* stopRequested,
                  const TBetweenPasses& betweenPasses) {
    if (last <= first)
        return true;
    CheckRange(list.size(), first, last);
    bool complete = true;
    Order order;
    {
        const TSortKeys keys(&list[static_cast<std::size_t>(first)], last - first + 1, comparator, ctx);
        order = SortSlots(keys, comparator, descending, stopRequested, betweenPasses, complete);
    }
    Permute(list, static_cast<std::size_t>(first), order);
    return complete;
}

void SortIndexList(const TFileList& list, TSortList& index, const TCompareContext& ctx, bool descending,
                   TComparator comparator, int last, int first, const TBetweenPasses& betweenPasses) {
    if (last <= first)
        return;
    CheckRange(index.size(), first, last);
    std::vector<const TFileInfoType*> records;
    records.reserve(static_cast<std::size_t>(last - first) + 1);
    for (int i = first; i <= last; ++i) {
        const std::int32_t real = index[static_cast<std::size_t>(i)].RealNumber;
        if (real < 0 || static_cast<std::size_t>(real) >= list.size())
            throw std::out_of_range("index entry outside the file list");
        records.push_back(&list[static_cast<std::size_t>(real)]);
    }
    const TSortKeys keys(std::move(records), comparator, ctx);
    bool complete = true;
    Order order = SortSlots(keys, comparator, descending, nullptr, betweenPasses, complete);
    Permute(index, static_cast<std::size_t>(first), order);
}

} // namespace kestrix
