/*
 * Turns a file record's time into epoch nanoseconds or local calendar fields. Records with a
 * stated time use it, and the others fall back to the DOS date/time. The batch converter caches
 * the UTC offset per day in a direct-mapped table and builds the fields with its own calendar
 * arithmetic, calling localtime_r only on days whose offset changes.
 */
#include "core/scan/filetime.h"

#include <ctime>
#include <optional>

namespace kestrix {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

// Whole seconds toward the past, also before 1970.
std::int64_t FloorSeconds(std::int64_t ns) {
    // Integer division truncates toward zero, so a negative remainder means one second less: -1 ns
    // gives 0 - 1 = -1.
    return ns / NsPerSecond - (ns % NsPerSecond < 0 ? 1 : 0);
}

constexpr std::int64_t SecondsPerDay = 86'400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // The same floor rule for any divisor; e.g. FloorDiv(-1, 86400) is -1, the day before the
    // epoch.
    return a / b - (a % b < 0 ? 1 : 0);
}

// Seconds east of UTC at the moment, or nothing when the system cannot say.
std::optional<std::int64_t> OffsetAt(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return std::nullopt;
    return local.tm_gmtoff;
}

// The calendar fields of a count of seconds read as UTC (H. Hinnant's civil_from_days).
TTimeFields FieldsOf(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, SecondsPerDay);
    const std::int64_t second = seconds - days * SecondsPerDay;
    // z counts days from 0000-03-01, so each year starts in March and its leap day comes last; an
    // era is 400 years of 146097 days. Trace for 0 seconds: z 719468, era 4, doe 135080, yoe 369,
    // doy 306, mp 10, day 1, month 1, year 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719'468;
    const std::int64_t era = FloorDiv(z, 146'097);
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March: 10 and 11 are January and February, which belong to the next
    // year, hence the +1 below.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year),
            static_cast<int>(month),
            static_cast<int>(day),
            static_cast<int>(second / 3600),
            static_cast<int>(second / 60 % 60),
            static_cast<int>(second % 60)};
}

} // namespace

TTimeFields TLocalFileTimes::operator()(const TFileInfoType& file) {
    if (file.MTimeNs == TFileInfoType::NoMTime)
        return LocalFileTime(file);
    const std::int64_t seconds = FloorSeconds(file.MTimeNs);
    const std::int64_t day = FloorDiv(seconds, SecondsPerDay);
    // Slot is the day modulo 65536; a slot holding another day is filled again for this one.
    TDayOffset& slot = FOffsets[static_cast<std::size_t>(day) & (FOffsets.size() - 1)];
    if (slot.Day != day) {
        // Offsets at the first and last second of the UTC day; only when both exist and agree is
        // one offset used for every file of that day.
        const auto first = OffsetAt(day * SecondsPerDay);
        const auto last = OffsetAt(day * SecondsPerDay + SecondsPerDay - 1);
        slot = {day, first && last && *first == *last ? *first : Mixed};
    }
    if (slot.Offset == Mixed)
        return LocalFileTime(file);
    // Adding the offset and reading the sum as UTC gives the local fields without a system call.
    return FieldsOf(seconds + slot.Offset);
}

std::int64_t FileTimeNs(const TFileInfoType& file) {
    if (file.MTimeNs != TFileInfoType::NoMTime)
        return file.MTimeNs;
    // The DOS value carries no fraction, so the result is whole seconds scaled to nanoseconds.
    return DosDateTimeToUnixTime(static_cast<std::uint32_t>(file.Time)) * NsPerSecond;
}

TTimeFields LocalFileTime(const TFileInfoType& file) {
    if (file.MTimeNs == TFileInfoType::NoMTime)
        return DosDateTimeFields(static_cast<std::uint32_t>(file.Time));
    const auto seconds = static_cast<std::time_t>(FloorSeconds(file.MTimeNs));
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) // a year beyond int: shown as the DOS value
        return DosDateTimeFields(static_cast<std::uint32_t>(file.Time));
    // struct tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

} // namespace kestrix
