/*
 * Turns the result counters into the statistics band's texts: ResultStatistics copies the group,
 * duplicate and size totals out of ScanState, and StatisticsTexts formats them with CountToText
 * and SizeToText.
 */
#include "core/search/statisticstexts.h"

#include "core/base/sizetext.h"

namespace kestrix {

using namespace Qt::StringLiterals;

TStatisticsTexts StatisticsTexts(const TScanStatistics& s) {
    TStatisticsTexts t;
    t.TotalFiles = CountToText(s.FilesScanned);
    // Groups and duplicates together are the result rows; fewer than two make no group.
    t.Duplicates = s.Groups + s.Duplicates < 2 ? u"0 + 0"_s
                                               : CountToText(s.Groups) + u" + "_s + CountToText(s.Duplicates);
    // Original bytes first, then duplicate bytes; unlike Duplicates, this pair is formatted even
    // when both are zero.
    t.DiskUsing = SizeToText(s.OrigSizeTotal) + u" + "_s + SizeToText(s.DupSizeTotal);
    return t;
}

TScanStatistics ResultStatistics(const ScanState& state, std::int64_t filesScanned) {
    TScanStatistics s;
    s.FilesScanned = filesScanned;
    s.Groups = state.GroupCount();
    s.Duplicates = state.DuplicateCount();
    s.OrigSizeTotal = state.OrigSizeTotal;
    s.DupSizeTotal = state.DupSizeTotal;
    return s;
}

QString SelectedCountText(std::int64_t count, std::int64_t bytes) {
    return CountToText(count) + u" / "_s + SizeToText(bytes);
}

} // namespace kestrix
