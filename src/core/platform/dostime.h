#pragma once

#include <cstdint>
#include <ctime>

namespace kestrix {

// A file time as DOS date (high 16 bits) and time (low 16 bits) in local time, 2 s resolution.
// Times before 1980 become 1980-01-01 00:00:00, times after 2107 the last DOS second.
std::int32_t UnixTimeToDosDateTime(std::time_t t);

} // namespace kestrix
