/*
 * Implements the result list's selection and removal commands over DupFiles, where a group is a
 * run of adjacent entries sharing one DuplicateNum. Check commands walk the groups through
 * ForEachGroup and set Selected according to their rule. Removal commands mark files with PathInd
 * -1, then compact DupFiles, renumber the groups, rebuild the size totals and remap DupSortList to
 * the new indexes before re-sorting with the caller's view order. Folder sets hold one flag per
 * PathTable index and are built from a single folder, a folder tree, a custom path or a mount
 * point.
 */
#include "core/results/selectionrules.h"

#include "core/platform/folderpaths.h"
#include "core/results/resultlist.h"
#include "core/scan/filetime.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool TooFew(const ScanState& state, int minListSize) {
    // LastDupIndex() + 1 serves as the file count. With a minimum of 3, a two-file list gives 2 <
    // 3, so the command does not run. A minimum of 0 never blocks.
    return state.LastDupIndex() + 1 < minListSize;
}

// Calls f(first, end) for every group, a run of DupFiles with one DuplicateNum.
template <class F> void ForEachGroup(ScanState& state, F&& f) {
    const std::size_t n = state.DupFiles.size();
    std::size_t first = 0;
    while (first < n) {
        std::size_t end = first + 1;
        // Only adjacent entries form a group. The same DuplicateNum appearing again later starts a
        // separate group. An empty list calls f never.
        while (end < n && state.DupFiles[end].DuplicateNum == state.DupFiles[first].DuplicateNum)
            ++end;
        f(first, end);
        first = end;
    }
}

// Drops the DupSortList entries of removed files and points the others at their new indexes,
// so a view order that a re-sort keeps (the CRC column) stays valid.
void RemapSortList(TSortList& list, const std::vector<std::int32_t>& newIndex) {
    std::size_t kept = 0;
    // Compacts in place. kept never passes the entry being read, so no unread entry is
    // overwritten. SortDupNumber is carried over as it was, and the re-sort renumbers the bands
    // afterwards.
    for (const TSortRecType& entry : list) {
        const auto from = static_cast<std::size_t>(entry.RealNumber);
        // Entries whose index falls outside newIndex are dropped as well.
        const std::int32_t to = from < newIndex.size() ? newIndex[from] : -1;
        if (to >= 0)
            list[kept++] = {to, entry.SortDupNumber};
    }
    list.resize(kept);
}

void Resort(ScanState& state, const TViewOrder& order) {
    SortByColumn(state, order.Column, order.Direction, order.CompareColumns, order.BetweenPasses);
}

// Keeps the entries `keep` says, in order; returns old index -> new index (-1 for dropped).
template <class Keep> std::vector<std::int32_t> Compact(TFileList& files, Keep&& keep) {
    // Moves keep the original order. For example, keep flags yes, no, yes give newIndex 0, -1, 1.
    std::vector<std::int32_t> newIndex(files.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!keep(files[i]))
            continue;
        if (kept != i)
            files[kept] = std::move(files[i]);
        newIndex[i] = static_cast<std::int32_t>(kept++);
    }
    files.resize(kept);
    return newIndex;
}

void MarkAndRemove(ScanState& state, const TViewOrder& order, auto&& matches) {
    ForEachGroup(state, [&](std::size_t first, std::size_t end) {
        // left also counts resolved files that do not match. Example: in a group of three, two
        // match, so left is 1 and all three go. With left 0 every file is already marked.
        std::size_t left = 0;
        for (std::size_t i = first; i < end; ++i) {
            if (matches(state.DupFiles[i]))
                state.DupFiles[i].PathInd = -1;
            else
                ++left;
        }
        if (left == 1) // a file alone is no duplicate
            for (std::size_t i = first; i < end; ++i)
                state.DupFiles[i].PathInd = -1;
    });
    // Compaction runs once, after every group has been marked.
    RemoveFromResults(state, order);
}

} // namespace

bool TFolderSet::IsEmpty() const {
    return std::find(FMember.begin(), FMember.end(), 1) == FMember.end();
}

TFolderSet FolderOnly(const ScanState& state, std::int32_t pathInd) {
    TFolderSet set(state.PathTable.size());
    // An out-of-range index gives an empty set, and the commands then return false.
    if (pathInd >= 0 && pathInd <= state.LastPathIndex())
        set.Add(pathInd);
    return set;
}

TFolderSet FolderTree(const ScanState& state, const QString& folder) {
    return TFolderSet(state.PathTable.EntriesStartingWith(WithTrailingSlash(folder)));
}

TFolderSet CustomPathFolders(const ScanState& state, const QString& path, bool includeSubfolders) {
    if (includeSubfolders)
        return FolderTree(state, path);
    // Matches a single entry exactly after the slash is added, so "/data" looks up "/data/".
    const std::int32_t index = state.PathTable.IndexOf(WithTrailingSlash(path));
    TFolderSet set(state.PathTable.size());
    if (index >= 0)
        set.Add(index);
    return set;
}

TFolderSet FoldersOnSameMount(const ScanState& state, const QString& folder, const TSpecialFolders& special) {
    // A folder is on the mount point that is the longest one its text starts with ("/" when none
    // is): the texts are matched along the table's links, never built.
    const QString mount = special.MountOf(WithTrailingSlash(folder));
    // For the root mount every folder starts with "/", so all are taken to begin with.
    std::vector<char> on = mount == u"/"_s ? std::vector<char>(state.PathTable.size(), 1)
                                           : state.PathTable.EntriesStartingWith(mount);
    for (const TMountPoint& m : special.Mounts) {
        // Mounts nested inside this one take their folders away. For example, with mount "/" and
        // "/mnt/usb/", folders under /mnt/usb/ are left out.
        if (m.Path.size() <= mount.size() || !m.Path.startsWith(mount))
            continue;
        const std::vector<char> inner = state.PathTable.EntriesStartingWith(m.Path);
        for (std::size_t i = 0; i < on.size(); ++i)
            on[i] = on[i] != 0 && inner[i] == 0 ? 1 : 0;
    }
    return TFolderSet(std::move(on));
}

bool InvertSelection(ScanState& state) {
    if (TooFew(state, MinListSize::InvertSelection))
        return false;
    for (TFileInfoType& file : state.DupFiles)
        if (!file.Deleted)
            file.Selected = !file.Selected;
    return true;
}

bool LeaveOnlyOnePerGroup(ScanState& state, TKeepOneRule rule) {
    if (TooFew(state, MinListSize::LeaveOnlyOne))
        return false;
    // Puts more pixels first, and on equal pixels the newer file. It reads PictureInfo, so it is
    // used only for the LargestPicture rule.
    const auto largestFirst = [&state](const TSortRecType& a, const TSortRecType& b) {
        const TFileInfoType& x = state.DupFiles[static_cast<std::size_t>(a.RealNumber)];
        const TFileInfoType& y = state.DupFiles[static_cast<std::size_t>(b.RealNumber)];
        if (x.PictureInfo->Pixels() != y.PictureInfo->Pixels())
            return x.PictureInfo->Pixels() > y.PictureInfo->Pixels();
        return FileTimeNs(x) > FileTimeNs(y);
    };
    // Newest sorts by time descending and Oldest by time ascending. HighestBitRate sorts by bit
    // rate descending and LowestBitRate by bit rate ascending.
    const bool byTime = rule == TKeepOneRule::Newest || rule == TKeepOneRule::Oldest;
    const bool descending = rule == TKeepOneRule::Newest || rule == TKeepOneRule::HighestBitRate;
    const TComparator comparator = byTime ? TComparator::OrderByTime : TComparator::OrderByBitRate;
    const TCompareContext context(&state.PathTable);
    TSortList order;
    ForEachGroup(state, [&](std::size_t first, std::size_t end) {
        int unresolved = 0;
        order.clear();
        for (std::size_t i = first; i < end; ++i) {
            TFileInfoType& file = state.DupFiles[i];
            // Every file of the group is unchecked first, resolved files included.
            file.Selected = false;
            unresolved += file.Deleted ? 0 : 1;
            order.push_back({static_cast<std::int32_t>(i), file.DuplicateNum});
        }
        // A group with fewer than two unresolved files stays fully unchecked.
        if (unresolved < 2)
            return;
        // stable_sort keeps the group's own order among pictures that tie.
        if (rule == TKeepOneRule::LargestPicture)
            std::stable_sort(order.begin(), order.end(), largestFirst);
        else
            SortIndexList(state.DupFiles, order, context, descending, comparator,
                          static_cast<int>(order.size()) - 1, 0);
        // The first unresolved file of the order stays unchecked and every later unresolved file
        // is checked. Example: with the order A (resolved), B, C, B stays unchecked and C is
        // checked.
        bool kept = false;
        for (const TSortRecType& entry : order) {
            TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(entry.RealNumber)];
            if (file.Deleted)
                continue;
            file.Selected = kept;
            kept = true;
        }
    });
    return true;
}

bool SetOriginalFile(ScanState& state, std::int32_t realNumber) {
    if (TooFew(state, MinListSize::SetOriginalFile) || realNumber < 0 || realNumber > state.LastDupIndex())
        return false;
    const std::int32_t group = state.DupFiles[static_cast<std::size_t>(realNumber)].DuplicateNum;
    std::int32_t first = realNumber;
    // Walks back to the group's first index, then forward until DuplicateNum changes.
    while (first > 0 && state.DupFiles[static_cast<std::size_t>(first - 1)].DuplicateNum == group)
        --first;
    for (std::int32_t i = first; i <= state.LastDupIndex(); ++i) {
        TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(i)];
        if (file.DuplicateNum != group)
            break;
        file.Selected = i != realNumber;
    }
    return true;
}

bool SetOriginalFolders(ScanState& state, const TFolderSet& folders) {
    if (TooFew(state, MinListSize::SetOriginalFolders) || folders.IsEmpty())
        return false;
    ForEachGroup(state, [&](std::size_t first, std::size_t end) {
        const auto begin = state.DupFiles.begin();
        const bool takesPart =
            std::any_of(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(end),
                        [&](const TFileInfoType& f) { return folders.Contains(f.PathInd); });
        // Groups with no member in the set keep their checks.
        if (!takesPart)
            return;
        for (std::size_t i = first; i < end; ++i) {
            TFileInfoType& file = state.DupFiles[i];
            // Files in the set and resolved files end up unchecked.
            file.Selected = !folders.Contains(file.PathInd) && !file.Deleted;
        }
    });
    return true;
}

bool SelectDuplicatesIn(ScanState& state, const TFolderSet& folders, int minListSize) {
    if (TooFew(state, minListSize) || folders.IsEmpty())
        return false;
    ForEachGroup(state, [&](std::size_t first, std::size_t end) {
        TFileInfoType* firstChanged = nullptr;
        bool uncheckedLeft = false;
        for (std::size_t i = first; i < end; ++i) {
            TFileInfoType& file = state.DupFiles[i];
            if (folders.Contains(file.PathInd) && !file.Deleted && !file.Selected) {
                file.Selected = true;
                if (firstChanged == nullptr)
                    firstChanged = &file;
            }
        }
        // Runs after the checking loop, so it sees the group's final state.
        for (std::size_t i = first; i < end; ++i)
            uncheckedLeft = uncheckedLeft || (!state.DupFiles[i].Selected && !state.DupFiles[i].Deleted);
        // If nothing unresolved and unchecked is left, the first newly checked file is unchecked
        // again. Example: A and B, both unchecked and in the set, are both checked, then A is
        // unchecked. A group with no newly checked file stays as it is, even if it is fully
        // checked.
        if (firstChanged != nullptr && !uncheckedLeft)
            firstChanged->Selected = false;
    });
    return true;
}

bool RemoveFoldersFromResults(ScanState& state, const TFolderSet& folders, const TViewOrder& order) {
    if (TooFew(state, MinListSize::RemoveFromResults))
        return false;
    MarkAndRemove(state, order, [&](const TFileInfoType& f) { return folders.Contains(f.PathInd); });
    return true;
}

bool RemoveFileTypeFromResults(ScanState& state, const QString& extension, const TViewOrder& order) {
    if (TooFew(state, MinListSize::RemoveFromResults))
        return false;
    MarkAndRemove(state, order, [&](const TFileInfoType& f) {
        // An empty extension matches nothing. The comparison includes the period and ignores case,
        // so ".MP3" matches "song.mp3".
        return !extension.isEmpty() && FileExtension(f.Name).compare(extension, Qt::CaseInsensitive) == 0;
    });
    return true;
}

void RemoveFromResults(ScanState& state, const TViewOrder& order) {
    const std::vector<std::int32_t> newIndex =
        Compact(state.DupFiles, [](const TFileInfoType& f) { return f.PathInd >= 0; });
    std::int32_t group = 0;
    // previousOld holds the old number because DuplicateNum is overwritten in this same pass.
    std::int32_t previousOld = 0;
    state.OrigSizeTotal = state.DupSizeTotal = 0;
    for (std::size_t i = 0; i < state.DupFiles.size(); ++i) {
        TFileInfoType& file = state.DupFiles[i];
        // The first file of each group adds to OrigSizeTotal and the rest add to DupSizeTotal.
        // Example: groups with sizes {10, 10} and {5, 5, 5} give Orig 15 and Dup 20.
        if (i == 0 || file.DuplicateNum != previousOld) {
            ++group;
            state.OrigSizeTotal += file.Size;
        } else {
            state.DupSizeTotal += file.Size;
        }
        previousOld = file.DuplicateNum;
        file.DuplicateNum = group;
    }
    // The remap comes before the re-sort, so an order the re-sort keeps points at valid indexes.
    RemapSortList(state.DupSortList, newIndex);
    Resort(state, order);
}

bool CleanResolvedFromList(ScanState& state, const TViewOrder& order) {
    if (TooFew(state, MinListSize::CleanResolved))
        return false;
    state.OrigSizeTotal = state.DupSizeTotal = 0;
    std::int32_t group = 1;
    ForEachGroup(state, [&](std::size_t first, std::size_t end) {
        std::size_t unresolved = 0;
        for (std::size_t i = first; i < end; ++i)
            unresolved += state.DupFiles[i].Deleted ? 0 : 1;
        // A group with at most one unresolved file is dropped whole, its resolved files included.
        if (unresolved <= 1) {
            for (std::size_t i = first; i < end; ++i)
                state.DupFiles[i].PathInd = -1;
            return;
        }
        // The first entry's size moves from Dup to Orig even when that file is resolved. Example:
        // sizes 10, 10, 10 with the first resolved give Orig +10 and Dup -10 + 20 = +10.
        state.OrigSizeTotal += state.DupFiles[first].Size;
        state.DupSizeTotal -= state.DupFiles[first].Size;
        for (std::size_t i = first; i < end; ++i) {
            TFileInfoType& file = state.DupFiles[i];
            if (file.Deleted) {
                file.PathInd = -1;
                continue;
            }
            state.DupSizeTotal += file.Size;
            // Only kept groups take numbers, counting on from 1 with no gaps.
            file.DuplicateNum = group;
        }
        ++group;
    });
    const std::vector<std::int32_t> newIndex =
        Compact(state.DupFiles, [](const TFileInfoType& f) { return f.PathInd >= 0; });
    RemapSortList(state.DupSortList, newIndex);
    Resort(state, order);
    return true;
}

QString FileExtension(const QString& name) {
    // The last period counts, so "a.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString MenuCaptionWithDetail(const QString& caption, const QString& detail) {
    const qsizetype dash = caption.indexOf(u'-');
    // "Remove - /old" with detail "/x" becomes "Remove - /x". With no detail it becomes "Remove ",
    // keeping the space before the dash.
    if (dash >= 0)
        return detail.isEmpty() ? caption.left(dash) : caption.left(dash) + u"- "_s + detail;
    // "Remove folder" with detail "/x" becomes "Remove folder - /x".
    return detail.isEmpty() ? caption : caption + u" - "_s + detail;
}

} // namespace kestrix
