#pragma once
// A result as a content comparison leaves it, for the benchmarks: groups of 2 to 4 files, largest
// sizes first, the files of a group in different folders, names of a photo and document library.

#include "core/platform/dostime.h"
#include "core/scan/scanstate.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>

namespace kestrix::bench {

constexpr std::int32_t DosTime(int year, int month, int day, int hour, int minute) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(month) << 21) |
        (static_cast<std::uint32_t>(day) << 16) | (static_cast<std::uint32_t>(hour) << 11) |
        (static_cast<std::uint32_t>(minute) << 5));
}

// resolvedOneIn > 0 marks about one file in that many as resolved.
inline void MakeResult(ScanState& state, std::size_t rows, std::uint32_t seed, std::uint32_t resolvedOneIn) {
    static const char* const stems[] = {"IMG_", "DSC", "Report ", "scan-", "Rechnung ", "holiday", "Track "};
    static const char* const extensions[] = {".jpg", ".pdf", ".mp3", ".docx", ".png"};
    std::mt19937 rng(seed);
    auto below = [&rng](std::uint32_t n) {
        return rng() % n;
    };
    for (int folder = 0; folder < 20000; ++folder)
        state.PathTable.push_back(
            QStringLiteral("/home/user/Archive/%1/Part %2/").arg(folder / 100).arg(folder));
    state.DupFiles.reserve(rows);
    std::int32_t group = 0;
    std::int64_t size = std::int64_t{1} << 34;
    while (state.DupFiles.size() < rows) {
        ++group;
        size -= 1 + below(16000);
        const QString name = QString::fromUtf8(stems[below(std::size(stems))]) +
                             QString::number(below(100000)) +
                             QString::fromUtf8(extensions[below(std::size(extensions))]);
        const std::size_t copies = std::min<std::size_t>(2 + below(3), rows - state.DupFiles.size());
        for (std::size_t c = 0; c < copies; ++c) {
            TFileInfoType& f = state.DupFiles.emplace_back();
            f.Name = c == 0 || below(2) == 0 ? name : QStringLiteral("Copy of ") + name;
            f.PathInd = static_cast<std::int32_t>(below(20000));
            f.Size = size;
            f.DuplicateNum = group;
            f.Time = DosTime(2000 + static_cast<int>(below(25)), 1 + static_cast<int>(below(12)),
                             1 + static_cast<int>(below(28)), static_cast<int>(below(24)),
                             static_cast<int>(below(60)));
            f.Crc32 = rng();
            // The walk's own time, within the two seconds of the DOS value, taken from the checksum
            // so that the random sequence (and the result) stays that of earlier runs.
            f.MTimeNs = DosDateTimeToUnixTime(static_cast<std::uint32_t>(f.Time)) * 1'000'000'000 +
                        f.Crc32 % 2'000'000'000;
            if (resolvedOneIn > 0)
                f.Deleted = below(resolvedOneIn) == 0;
        }
    }
    state.BuildSortList();
}

} // namespace kestrix::bench
