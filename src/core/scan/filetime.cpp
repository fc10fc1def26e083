#include "scan/filetime.h"

#include <ctime>

namespace kestrix {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

// Whole seconds toward the past, also before 1970.
std::int64_t FloorSeconds(std::int64_t ns) {
    return ns / NsPerSecond - (ns % NsPerSecond < 0 ? 1 : 0);
}

} // namespace

std::int64_t FileTimeNs(const TFileInfoType& file) {
    if (file.MTimeNs != TFileInfoType::NoMTime)
        return file.MTimeNs;
    return DosDateTimeToUnixTime(static_cast<std::uint32_t>(file.Time)) * NsPerSecond;
}

TTimeFields LocalFileTime(const TFileInfoType& file) {
    if (file.MTimeNs == TFileInfoType::NoMTime)
        return DosDateTimeFields(static_cast<std::uint32_t>(file.Time));
    const auto seconds = static_cast<std::time_t>(FloorSeconds(file.MTimeNs));
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) // a year beyond int: shown as the DOS value
        return DosDateTimeFields(static_cast<std::uint32_t>(file.Time));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

} // namespace kestrix
