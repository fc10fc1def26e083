#include "core/compare/sorting.h"

#include "core/compare/comparatorlogic.h"
#include "core/compare/sortkeys.h"
#include "core/compare/twopasssort.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>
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

// From this many entries the hot keys are sorted in two halves at once.
constexpr std::size_t TwoThreadsFrom = std::size_t{1} << 16;

// Orders that call two entries equal only when their names collate equal in one folder: then a
// sort whose result is unique is rare to miss.
bool TiesAreRare(TComparator comparator) {
    return comparator == TComparator::OrderByChecksum || comparator == TComparator::OrderByCandidate;
}

// Orders whose hot key is their only key: equal hot keys compare equal without reading a record.
bool HotDecides(TComparator comparator) {
    return comparator == TComparator::OrderBySize || comparator == TComparator::OrderByTime;
}

// Split at the median first, so that the two halves sort at once and need no merge.
template <class Less> void SortByHot(std::vector<TSortEntry>& entries, Less less) {
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
    if (entries.size() >= TwoThreadsFrom && std::thread::hardware_concurrency() > 1) {
        std::nth_element(entries.begin(), middle, entries.end(), less);
        try {
            std::jthread half([&] { std::sort(entries.begin(), middle, less); });
            std::sort(middle, entries.end(), less);
            return;
        } catch (const std::system_error&) { // no second thread: one does it all
        }
    }
    std::sort(entries.begin(), entries.end(), less);
}

// When no two entries compare equal, the sorted order is unique and so the two passes' order:
// then it is found by the hot keys alone and a full comparison only within each stretch of one
// hot key. Entries that compare equal keep the two passes' order among them; then this gives up,
// with the entries back in slot order.
template <class ByEntry>
bool SortUnique(std::vector<TSortEntry>& entries, bool descending, const ByEntry& byEntry) {
    SortByHot(entries, [descending](const TSortEntry& x, const TSortEntry& y) {
        return descending ? y.Hot < x.Hot : x.Hot < y.Hot;
    });
    const auto less = [&byEntry](const TSortEntry& x, const TSortEntry& y) {
        return byEntry(x, y) < 0;
    };
    const auto tie = [&byEntry](const TSortEntry& x, const TSortEntry& y) {
        return byEntry(x, y) == 0;
    };
    for (auto first = entries.begin(); first != entries.end();) {
        const auto last =
            std::find_if(first + 1, entries.end(), [&](const TSortEntry& e) { return e.Hot != first->Hot; });
        if (last - first > 1) {
            std::sort(first, last, less);
            if (std::adjacent_find(first, last, tie) != last) {
                std::sort(entries.begin(), entries.end(),
                          [](const TSortEntry& x, const TSortEntry& y) { return x.Slot < y.Slot; });
                return false;
            }
        }
        first = last;
    }
    return true;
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
        const bool hotDecides = HotDecides(comparator);
        const auto byEntry = [&cmp, descending, hotDecides](const TSortEntry& x, const TSortEntry& y) {
            if (x.Hot != y.Hot)
                return comparelogic::Directed(x.Hot < y.Hot ? -1 : 1, descending);
            return hotDecides ? 0 : cmp(x.Slot, y.Slot);
        };
        if (TiesAreRare(comparator) && SortUnique(entries, descending, byEntry)) {
            if (betweenPasses)
                betweenPasses();
            return true;
        }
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
