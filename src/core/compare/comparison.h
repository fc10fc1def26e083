#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"

namespace kestrix {

class TEarlyReads;

// Turns the sorted FoundFiles into duplicate groups in DupFiles by the compare mode.
// early: what was read during the walk (content modes), or none.
void RunComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                   const TEarlyReads* early = nullptr);

} // namespace kestrix
