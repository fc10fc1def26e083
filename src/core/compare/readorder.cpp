/*
 * Orders item indexes by the physical place where each starts, so reads move one way across a
 * disk.
 */
#include "core/compare/readorder.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrix {

std::vector<std::size_t>
OrderByPlace(std::size_t count, const std::function<std::optional<std::uint64_t>(std::size_t)>& placeOf) {
    std::vector<std::pair<std::uint64_t, std::size_t>> places;
    places.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        places.emplace_back(placeOf(i).value_or(std::numeric_limits<std::uint64_t>::max()), i);
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> order;
    order.reserve(count);
    for (const auto& [place, i] : places)
        order.push_back(i);
    return order;
}

} // namespace kestrix
