/*
 * Maps a named selection rule onto the result-list operation that carries it out.
 * ApplySelectionRule first checks that the list holds at least MinimumListSize files. It then
 * sends the keep-one rules to LeaveOnlyOnePerGroup and Invert to InvertSelection. The folder rules
 * go through FoldersOf to a folder set, which SetOriginalFolders or SelectDuplicatesIn then
 * applies. TakesFolder tells a caller which rules need the folder argument.
 */
#include "core/results/namedselection.h"

#include "core/results/selectionrules.h"

namespace kestrix {

using Rule = TSelectionRule;

bool TakesFolder(TSelectionRule rule) {
    switch (rule) {
    case Rule::OriginalsIn:
    case Rule::OriginalsInTree:
    case Rule::DuplicatesIn:
    case Rule::DuplicatesInTree:
    case Rule::DuplicatesOnMount:
        return true;
    default:
        return false;
    }
}

// The switch names every enumerator, so the final return of 0 is reached only by a value outside
// the enum.
int MinimumListSize(TSelectionRule rule) {
    switch (rule) {
    case Rule::Newest:
    case Rule::Oldest:
    case Rule::HighestBitRate:
    case Rule::LowestBitRate:
    case Rule::LargestPicture:
        return MinListSize::LeaveOnlyOne;
    case Rule::OriginalsIn:
    case Rule::OriginalsInTree:
        return MinListSize::SetOriginalFolders;
    case Rule::DuplicatesIn:
    case Rule::DuplicatesInTree:
        return MinListSize::SelectInFolders;
    case Rule::DuplicatesOnMount:
        return MinListSize::SelectOnMount;
    case Rule::Invert:
        return MinListSize::InvertSelection;
    }
    return 0;
}

namespace {

// The plain rules pass false and the tree rules pass true to CustomPathFolders; the mount rule
// also needs the special folders. Any other rule gives an empty set, but ApplySelectionRule
// reaches this only for the folder rules.
TFolderSet FoldersOf(const ScanState& state, TSelectionRule rule, const QString& folder,
                     const TSpecialFolders& special) {
    switch (rule) {
    case Rule::OriginalsIn:
    case Rule::DuplicatesIn:
        return CustomPathFolders(state, folder, false);
    case Rule::OriginalsInTree:
    case Rule::DuplicatesInTree:
        return CustomPathFolders(state, folder, true);
    case Rule::DuplicatesOnMount:
        return FoldersOnSameMount(state, folder, special);
    default:
        return {};
    }
}

} // namespace

TSelectionOutcome ApplySelectionRule(ScanState& state, TSelectionRule rule, const QString& folder,
                                     const TSpecialFolders& special) {
    // LastDupIndex() + 1 is the number of files; with a minimum of 2 and one file, the result is
    // TooFewFiles and the state is left untouched.
    if (state.LastDupIndex() + 1 < MinimumListSize(rule))
        return TSelectionOutcome::TooFewFiles;
    switch (rule) {
    case Rule::Newest:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::Newest);
        return TSelectionOutcome::Applied;
    case Rule::Oldest:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::Oldest);
        return TSelectionOutcome::Applied;
    case Rule::HighestBitRate:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::HighestBitRate);
        return TSelectionOutcome::Applied;
    case Rule::LowestBitRate:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::LowestBitRate);
        return TSelectionOutcome::Applied;
    case Rule::LargestPicture:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::LargestPicture);
        return TSelectionOutcome::Applied;
    case Rule::Invert:
        InvertSelection(state);
        return TSelectionOutcome::Applied;
    default:
        break;
    }
    const TFolderSet folders = FoldersOf(state, rule, folder, special);
    // An empty set is reported before anything in the state changes.
    if (folders.IsEmpty())
        return TSelectionOutcome::NoFolderMatches;
    if (rule == Rule::OriginalsIn || rule == Rule::OriginalsInTree)
        SetOriginalFolders(state, folders);
    else
        SelectDuplicatesIn(state, folders, MinimumListSize(rule));
    return TSelectionOutcome::Applied;
}

} // namespace kestrix
