#pragma once

// The two passes of the list sorts, on any vector of cheap elements with a three-way comparison.
// Quicksort pass: median of three, a copy of the middle entry as pivot, the larger part on an
// explicit stack and the smaller one handled first, ranges of CutOff entries or fewer left as
// they are. Insertion pass: the smallest of the first CutOff entries becomes a sentinel at the
// front, then a straight insertion sort from the third entry. Comparators that call two distinct
// entries "less" both ways (case variants of one name in one folder) must not run the scans out
// of the range, so every scan is also bounded by the range.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kestrix::twopass {

inline constexpr std::ptrdiff_t CutOff = 16;

template <class T, class Cmp>
void QuickPass(std::vector<T>& a, std::ptrdiff_t first, std::ptrdiff_t last, Cmp cmp) {
    using std::swap;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> stack;
    stack.emplace_back(first, last);
    while (!stack.empty()) {
        auto [lo, hi] = stack.back();
        stack.pop_back();
        while (hi - lo > CutOff - 1) {
            const std::ptrdiff_t mid = lo + (hi - lo) / 2;
            if (cmp(a[lo], a[mid]) > 0)
                swap(a[lo], a[mid]);
            if (cmp(a[lo], a[hi]) > 0)
                swap(a[lo], a[hi]);
            if (cmp(a[mid], a[hi]) > 0)
                swap(a[mid], a[hi]);
            const T pivot = a[mid];
            std::ptrdiff_t i = lo, j = hi;
            while (i <= j) {
                while (i < hi && cmp(a[i], pivot) < 0)
                    ++i;
                while (j > lo && cmp(a[j], pivot) > 0)
                    --j;
                if (i <= j) {
                    swap(a[i], a[j]);
                    ++i;
                    --j;
                }
            }
            if (j - lo < hi - i) {
                stack.emplace_back(i, hi);
                hi = j;
            } else {
                stack.emplace_back(lo, j);
                lo = i;
            }
        }
    }
}

template <class T, class Cmp>
void InsertionPass(std::vector<T>& a, std::ptrdiff_t first, std::ptrdiff_t last, Cmp cmp) {
    if (last <= first)
        return;
    std::ptrdiff_t smallest = first;
    const std::ptrdiff_t scanEnd = std::min(last, first + CutOff - 1);
    for (std::ptrdiff_t k = first + 1; k <= scanEnd; ++k)
        if (cmp(a[k], a[smallest]) < 0)
            smallest = k;
    std::swap(a[first], a[smallest]);
    for (std::ptrdiff_t k = first + 2; k <= last; ++k) {
        T moving = std::move(a[k]);
        std::ptrdiff_t j = k;
        while (j > first && cmp(moving, a[j - 1]) < 0) {
            a[j] = std::move(a[j - 1]);
            --j;
        }
        a[j] = std::move(moving);
    }
}

} // namespace kestrix::twopass
