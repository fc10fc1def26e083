#pragma once

#include <cstdint>
#include <QString>
#include <vector>

namespace kestrix {

struct TSearchOptions;
struct TSpecialFolders;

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
// The neutral picture of a search that found nothing while folders it was given were not searched:
// no all-clear mark for folders nobody looked at.
inline constexpr int SummaryPassedOverPicture = -2;

// An interrupted search says so in the headline, shows its partial numbers in the body, the
// neutral picture and "OK": partial numbers are no verdict on the folders.
TSearchSummary BuildSearchSummary(const QString& totalFilesText, std::int64_t resultEntries,
                                  std::int64_t groups, std::int64_t duplicates, std::int64_t dupSizeTotal,
                                  bool interrupted = false, int pictureCount = SummaryPictureCount);

// The picture for g groups and d duplicates: 0 without results, else a level of d / (g + d).
int SummaryPictureIndex(std::int64_t groups, std::int64_t duplicates, int pictureCount);

// Why a folder the user named for a search was not searched at all; the rule tells which option,
// if any, would change that.
enum class TPassedOverRule {
    Other,
    SystemFolders,
    TempFolders,
    RecycleBin,
    ExcludeList,
    PseudoFileSystem,
    SymbolicLink
};

struct TPassedOverRoot {
    QString Folder;
    QString Reason; // as the scan log writes it
    TPassedOverRule Rule = TPassedOverRule::Other;

    bool operator==(const TPassedOverRoot&) const = default;
};

// The include folders (and in master select mode the search-range folders) that the walk's folder
// rules pass over as a whole, in list order, each once.
std::vector<TPassedOverRoot> PassedOverRoots(const TSearchOptions& options, const TSpecialFolders& special);

// The walk's own notice about a root (pseudo file system, symbolic link, a folder reached twice).
TPassedOverRoot PassedOverNotice(const QString& folder, const QString& reason);

// The localised explanation of one passed-over root: "a temporary folder; the option … leaves it out".
QString PassedOverText(const TPassedOverRoot& root);

// For the summary window: a paragraph listing the passed-over roots (at most `shown` of them), or
// nothing when there are none.
QString PassedOverHtml(const std::vector<TPassedOverRoot>& roots, int shown = 5);

// For the status bar: the first passed-over root with its explanation and how many more there are.
QString PassedOverStatus(const std::vector<TPassedOverRoot>& roots);

} // namespace kestrix
