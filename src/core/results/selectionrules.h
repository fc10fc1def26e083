#pragma once

#include "core/compare/sorting.h"
#include "core/platform/specialfolders.h"
#include "core/scan/columns.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <QString>
#include <vector>

namespace kestrix {

// The selection commands of the result list. Each works on the file modes' tables, needs a
// minimum number of files in DupFiles (below it nothing changes and the result is false) and
// returns true when it ran. The window repaints and recounts afterwards.

// Files DupFiles must hold for a command to run.
namespace MinListSize {
inline constexpr int DeselectAll = 2;
inline constexpr int SetOriginalFile = 0;
inline constexpr int SetOriginalFolders = 2;
inline constexpr int SelectOnMount = 3;
inline constexpr int SelectInFolders = 2;
inline constexpr int LeaveOnlyOne = 3;
inline constexpr int InvertSelection = 2;
inline constexpr int RemoveFromResults = 3;
inline constexpr int CleanResolved = 2;
} // namespace MinListSize

// Membership of PathTable indexes: a folder, a folder tree or a mount point's folders.
class TFolderSet {
public:
    TFolderSet() = default;
    explicit TFolderSet(std::size_t pathCount) : FMember(pathCount, 0) {}
    // Per PathTable entry, nonzero for a member.
    explicit TFolderSet(std::vector<char> members) : FMember(std::move(members)) {}

    void Add(std::int32_t pathInd) { FMember[static_cast<std::size_t>(pathInd)] = 1; }
    bool Contains(std::int32_t pathInd) const {
        return pathInd >= 0 && static_cast<std::size_t>(pathInd) < FMember.size() &&
               FMember[static_cast<std::size_t>(pathInd)] != 0;
    }
    bool IsEmpty() const;

private:
    std::vector<char> FMember;
};

// The one folder of PathTable at pathInd.
TFolderSet FolderOnly(const ScanState& state, std::int32_t pathInd);
// Every PathTable folder that is `folder` or lies below it, by whole folder names: /data/ takes
// /data/x/ but not /backup/data/ nor /database/. `folder` ends with "/" (added when missing).
TFolderSet FolderTree(const ScanState& state, const QString& folder);
// "Custom path": a trailing "/" is added; with subfolders the tree, else the PathTable entry equal
// to the path (case matters). Empty when no folder of the result matches.
TFolderSet CustomPathFolders(const ScanState& state, const QString& path, bool includeSubfolders);
// "Mount point": every PathTable folder on the mount point that holds `folder` (the
// caption detail is special.MountOf(folder)).
TFolderSet FoldersOnSameMount(const ScanState& state, const QString& folder, const TSpecialFolders& special);

// Deselect All lives in resultselection.h.

// "Invert Selection": every unresolved file flips; resolved files stay as they are.
bool InvertSelection(ScanState& state);

// "Select all files: Leave only …": per group everything is unchecked, then every unresolved
// file but the first of the order is checked; a group with fewer than two unresolved files ends
// with nothing checked. LargestPicture keeps the picture of most pixels, of those the newest.
enum class TKeepOneRule { Newest, Oldest, HighestBitRate, LowestBitRate, LargestPicture };
bool LeaveOnlyOnePerGroup(ScanState& state, TKeepOneRule rule);

// "Set originals to" > "This File": the file at DupFiles index `realNumber` is unchecked and
// every other file of its group checked, resolved files included.
bool SetOriginalFile(ScanState& state, std::int32_t realNumber);
// "Set originals to" > the folder kinds: in every group with a file (resolved or not) in the
// set, the unresolved files outside the set are checked and all others unchecked; other groups
// keep their marks. False also when the set is empty.
bool SetOriginalFolders(ScanState& state, const TFolderSet& folders);

// "Select all duplicates in this": the unresolved files in the set are checked, but every group
// keeps at least one unresolved, unchecked file (the first newly checked one is unchecked again).
// `minListSize` is MinListSize::SelectInFolders, or SelectOnMount for "Mount point".
bool SelectDuplicatesIn(ScanState& state, const TFolderSet& folders,
                        int minListSize = MinListSize::SelectInFolders);

// The view's order, for the re-sort after the list changed.
struct TViewOrder {
    TKSXColumn Column = TKSXColumn::ecDupGroup;
    int Direction = 0;                                         // 0 ascending, 1 descending
    TKSXColumnSet CompareColumns = DefaultMusicCompareColumns; // the music-tag setting
    TBetweenPasses BetweenPasses;
};

// "Remove this _____ from Results": files in the folder set, or files whose extension (from the
// last period, ignoring case) equals `extension`, are dropped with every file that would be left
// alone in its group; then the view is re-sorted, the groups renumbered and the totals rebuilt.
// Nothing on disk changes; PathTable keeps its entries.
bool RemoveFoldersFromResults(ScanState& state, const TFolderSet& folders, const TViewOrder& order);
bool RemoveFileTypeFromResults(ScanState& state, const QString& extension, const TViewOrder& order);

// The compaction of the three commands above: drops every DupFiles entry whose PathInd is -1,
// keeping the order, renumbers the groups 1..G and rebuilds OrigSizeTotal and DupSizeTotal, then
// re-sorts the view.
void RemoveFromResults(ScanState& state, const TViewOrder& order);

// "Clean the list from resolved duplicates" (after the confirmation): groups keep their
// unresolved files when two or more are left, else they go; totals as the command defines them.
bool CleanResolvedFromList(ScanState& state, const TViewOrder& order);

// The extension of a file name from its last period on, period included; empty without one.
QString FileExtension(const QString& name);

// A menu caption with a detail: from the first "-" on replaced by "- " and the detail (by nothing
// without one), else " - " and the detail appended (unchanged without a detail).
QString MenuCaptionWithDetail(const QString& caption, const QString& detail);

// Master select mode: the answer of the confirmation box and the state of its check box.
struct TMasterAnswer {
    bool Yes = false;
    bool DisableWarning = false;
};
// Asks through `ask` (which gets the box's starting state) unless the warning is off for this
// result set; the box's state is kept whatever the answer. True when the user refuses.
template <class Ask> bool AskSelectMaster(bool& disableMasterWarning, Ask&& ask) {
    if (disableMasterWarning)
        return false;
    const TMasterAnswer answer = ask(disableMasterWarning);
    disableMasterWarning = answer.DisableWarning;
    return !answer.Yes;
}

} // namespace kestrix
