#pragma once

#include <cstdint>
#include <QString>

namespace kestrix {

// What the summary window shows after a search, as rich text and a picture index.
struct TSearchSummary {
    QString Headline;
    QString Body;
    int PictureIndex = 0;
    const char* ButtonConstant = "OK";
    QString ButtonText;
};

inline constexpr int SummaryPictureCount = 6;
// The neutral picture of a stopped search: neither the all-clear mark nor a level of duplicates.
inline constexpr int SummaryInterruptedPicture = -1;

// An interrupted search says so in the headline, shows its partial numbers in the body, the
// neutral picture and "OK": partial numbers are no verdict on the folders.
TSearchSummary BuildSearchSummary(const QString& totalFilesText, std::int64_t resultEntries,
                                  std::int64_t groups, std::int64_t duplicates, std::int64_t dupSizeTotal,
                                  bool interrupted = false, int pictureCount = SummaryPictureCount);

// The picture for g groups and d duplicates: 0 without results, else a level of d / (g + d).
int SummaryPictureIndex(std::int64_t groups, std::int64_t duplicates, int pictureCount);

} // namespace kestrix
