#pragma once

// Turns the selection of a search result into queue items: each selected, unresolved file with
// what the search saw of it and, in content modes, the unselected copies of its group that must
// still be there unchanged when it is acted on. Members that are one file (device, inode) are
// never each other's copy.

#include "core/actions/actionitem.h"
#include "core/scan/scanstate.h"

#include <vector>

namespace kestrix::actions {

enum class TActionKind { Trash, Delete, Move, MoveTree, RenamePrefix, RenameSuffix, Clone, HardLink };

// Clone and hard link: the file keeps its name and shares a kept copy's data, so every item needs
// a kept copy of its group, whatever the mode.
bool SharesData(TActionKind kind);

struct TPlannedItem {
    std::size_t DupIndex = 0; // index into DupFiles
    TActionItem Item;
};

struct TActionPlan {
    std::vector<TPlannedItem> Items;
    std::int64_t Bytes = 0;        // each file (device, inode) once, however many of its names act
    int GroupsLosingEveryCopy = 0; // groups whose every unresolved copy is selected
    // Selected names left out of a delete, trash or move (indexes into DupFiles): an unselected
    // member of their group is the same file (another link, or the same file through a bind
    // mount), so acting would remove no copy, only a way to reach the data that is kept.
    std::vector<std::size_t> SameFileKept;
};

bool IsContentMode(TCompareMode mode);

// `argument`: the target folder of a move, the affix of a rename.
TActionPlan PlanAction(const ScanState& state, TCompareMode mode, TActionKind kind, const QString& argument);

// The plan for one file of the result (the focused row), whatever its check mark: the other
// unresolved copies of its group are the ones kept.
TActionPlan PlanSingleFile(const ScanState& state, TCompareMode mode, TActionKind kind, std::size_t dupIndex);

// The user agreed that the groups of the plan may lose every copy: their files no longer wait
// for a kept copy.
void AcceptLosingEveryCopy(TActionPlan& plan);

// The expected state of a result's file: size, identity and the modification time in
// nanoseconds as the walk recorded them; the DOS time only for a record that has nothing better.
platform::TFileStamp ExpectedStamp(const ScanState& state, const TFileInfoType& file);

} // namespace kestrix::actions
