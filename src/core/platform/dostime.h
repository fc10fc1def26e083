#pragma once

#include <cstdint>
#include <ctime>

namespace kestrix {

// A file time as DOS date (high 16 bits) and time (low 16 bits) in local time, 2 s resolution.
// Times before 1980 become 1980-01-01 00:00:00, times after 2107 the last DOS second.
std::int32_t UnixTimeToDosDateTime(std::time_t t);

// A local date and time of day to the second, not checked.
struct TTimeFields {
    int Year = 1980;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};
// The fields of a DOS date/time, read unsigned: its date half runs to 2107.
TTimeFields DosDateTimeFields(std::uint32_t dosDateTime);
// The DOS date/time read as local time, in seconds since the epoch.
std::int64_t DosDateTimeToUnixTime(std::uint32_t dosDateTime);

} // namespace kestrix
