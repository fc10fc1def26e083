#pragma once

// Turns the selection of a search result into queue items: each selected, unresolved file with
// what the search saw of it and, in content modes, the unselected copies of its group that must
// still be there unchanged when it is acted on.

#include "actions/actionitem.h"
#include "scan/scanstate.h"

#include <vector>

namespace kestrix::actions {

enum class TActionKind { Trash, Delete, Move, MoveTree, RenamePrefix, RenameSuffix };

struct TPlannedItem {
    std::size_t DupIndex = 0; // index into DupFiles
    TActionItem Item;
};

struct TActionPlan {
    std::vector<TPlannedItem> Items;
    std::int64_t Bytes = 0;
    int GroupsLosingEveryCopy = 0; // groups whose every unresolved copy is selected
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

// The expected state of a result's file (size, DOS time, identity when the walk recorded it).
platform::TFileStamp ExpectedStamp(const ScanState& state, const TFileInfoType& file);

} // namespace kestrix::actions
