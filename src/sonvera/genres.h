#pragma once

#include <string_view>

namespace sonvera {

inline constexpr int GenreCount = 148;

// The ID3v1 genre name of a number, empty outside 0 to 147.
std::string_view GenreName(int number);

} // namespace sonvera
