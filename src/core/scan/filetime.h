#pragma once

#include "platform/dostime.h"
#include "scan/filerecords.h"

#include <cstdint>

namespace kestrix {

// A file's modification time in nanoseconds since the epoch, what the newest/oldest rules and the
// time sorts order by: the walk's own where it has one, else the DOS date/time read as local time,
// which orders as the DOS value read unsigned (a signed one put 2044 and later before 1980).
std::int64_t FileTimeNs(const TFileInfoType& file);

// The local date and time of day, to the second, that the list and the exports show.
TTimeFields LocalFileTime(const TFileInfoType& file);

} // namespace kestrix
