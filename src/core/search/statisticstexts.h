#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <QString>

namespace kestrix {

// The statistics band's texts, the same in the window (during and after a search) and the CLI.
struct TStatisticsTexts {
    QString TotalFiles; // "1,234"
    QString Duplicates; // groups + duplicates: "3 + 5"
    QString DiskUsing;  // size of the originals + size of the duplicates: "1.00 MB + 2.00 MB"
};

TStatisticsTexts StatisticsTexts(const TScanStatistics& statistics);

// The counters of the result tables as they stand, with the files scanned as given.
TScanStatistics ResultStatistics(const ScanState& state, std::int64_t filesScanned = 0);

// The "Selected:" panel: the count of checked files, " / " and their size: "2 / 1.50 MB".
QString SelectedCountText(std::int64_t count, std::int64_t bytes);

} // namespace kestrix
