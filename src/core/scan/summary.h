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

TSearchSummary BuildSearchSummary(const QString& totalFilesText, std::int64_t resultEntries,
                                  std::int64_t groups, std::int64_t duplicates, std::int64_t dupSizeTotal,
                                  int pictureCount = SummaryPictureCount);

// The picture for g groups and d duplicates: 0 without results, else a level of d / (g + d).
int SummaryPictureIndex(std::int64_t groups, std::int64_t duplicates, int pictureCount);

} // namespace kestrix
