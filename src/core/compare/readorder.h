#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrix {

// The order in which to read items 0 … count - 1 so that a spinning disk's head moves one way:
// by the physical place where each starts (placeOf; nothing when unknown). Items of one place
// keep their order; items without a place come last, in their own order.
std::vector<std::size_t>
OrderByPlace(std::size_t count, const std::function<std::optional<std::uint64_t>(std::size_t)>& placeOf);

} // namespace kestrix
