#pragma once

#include "core/platform/specialfolders.h"
#include "core/scan/scanstate.h"

#include <QString>

namespace kestrix {

// The selection commands of the result list as one value, for a caller that names them (the
// command line) rather than picking a menu entry.
enum class TSelectionRule {
    Newest,
    Oldest,
    HighestBitRate,
    LowestBitRate,
    LargestPicture,
    OriginalsIn,
    OriginalsInTree,
    DuplicatesIn,
    DuplicatesInTree,
    DuplicatesOnMount,
    Invert
};

// Whether the rule works on a folder (its own files, its tree or its mount point).
bool TakesFolder(TSelectionRule rule);
// The fewest files the result must hold for the rule to change anything.
int MinimumListSize(TSelectionRule rule);

enum class TSelectionOutcome { Applied, TooFewFiles, NoFolderMatches };
// Applies the rule as its menu command does; `folder` (absolute) for the folder rules.
TSelectionOutcome ApplySelectionRule(ScanState& state, TSelectionRule rule, const QString& folder,
                                     const TSpecialFolders& special);

} // namespace kestrix
