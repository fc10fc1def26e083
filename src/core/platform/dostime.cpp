/*
 * Converts between Unix seconds and a packed 32-bit DOS date/time in local time. The date bits
 * hold the year since 1980, the month and the day; the time bits hold the hour, the minute and the
 * seconds halved, so odd seconds round down.
 */
#include "core/platform/dostime.h"

namespace kestrix {

std::int32_t UnixTimeToDosDateTime(std::time_t t) {
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return (1 << 5 | 1) << 16;
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return (1 << 5 | 1) << 16;
    if (year > 2107)
        return static_cast<std::int32_t>(0xFF9FBF7Du);
    // Example: 13:45:31 on the 15th of month 3 in year 2024 gives date 44 << 9 | 3 << 5 | 15 and
    // time 13 << 11 | 45 << 5 | 15; read back, the seconds become 30.
    const std::uint32_t date =
        static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const std::uint32_t time =
        static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return static_cast<std::int32_t>(date << 16 | time);
}

} // namespace kestrix

namespace kestrix {

TTimeFields DosDateTimeFields(std::uint32_t v) {
    return {static_cast<int>(v >> 25) + 1980,   static_cast<int>((v >> 21) & 0x0F),
            static_cast<int>((v >> 16) & 0x1F), static_cast<int>((v >> 11) & 0x1F),
            static_cast<int>((v >> 5) & 0x3F),  static_cast<int>(v & 0x1F) * 2};
}

std::int64_t DosDateTimeToUnixTime(std::uint32_t dosDateTime) {
    const TTimeFields f = DosDateTimeFields(dosDateTime);
    std::tm local{};
    local.tm_year = f.Year - 1900;
    local.tm_mon = f.Month - 1;
    local.tm_mday = f.Day;
    local.tm_hour = f.Hour;
    local.tm_min = f.Minute;
    local.tm_sec = f.Second;
    // tm_isdst -1 lets mktime decide whether daylight saving applied at that moment; mktime
    // normalises out-of-range fields such as day 0 rather than rejecting them.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(::mktime(&local));
}

} // namespace kestrix
