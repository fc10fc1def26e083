#pragma once

#include "core/platform/dostime.h"
#include "core/scan/filerecords.h"

#include <cstdint>
#include <vector>

namespace kestrix {

// A file's modification time in nanoseconds since the epoch, what the newest/oldest rules and the
// time sorts order by: the walk's own where it has one, else the DOS date/time read as local time,
// which orders as the DOS value read unsigned (a signed one put 2044 and later before 1980).
std::int64_t FileTimeNs(const TFileInfoType& file);

// The local date and time of day, to the second, that the list and the exports show.
TTimeFields LocalFileTime(const TFileInfoType& file);

// LocalFileTime for many files: the zone's offset is looked up once per day (UTC) and kept when it
// is the same at both ends of that day, the fields then computed; a day with a change asks the
// system for each file. The system's look-up was a third of a million-row export.
class TLocalFileTimes {
public:
    TTimeFields operator()(const TFileInfoType& file);

private:
    static constexpr std::int64_t Mixed = INT64_MIN; // the offset changes within the day
    struct TDayOffset {
        std::int64_t Day = INT64_MIN; // UTC day the slot holds; none yet
        std::int64_t Offset = Mixed;  // seconds east of UTC
    };
    // Direct-mapped by day: 179 years of days have a slot each.
    std::vector<TDayOffset> FOffsets = std::vector<TDayOffset>(1 << 16);
};

} // namespace kestrix
