#pragma once

#include "scan/scanobserver.h"
#include "scan/scanstate.h"
#include "scan/searchoptions.h"

namespace kestrix {

// Turns the sorted FoundFiles into duplicate groups in DupFiles by the compare mode.
void RunComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer);

} // namespace kestrix
