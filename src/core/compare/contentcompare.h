#pragma once

#include "scan/scanobserver.h"
#include "scan/scanstate.h"
#include "scan/searchoptions.h"

namespace kestrix {

// Groups the files of the sorted FoundFiles whose content is equal (compare modes cmCRC32 and
// cmByteByByte) into DupFiles, with group numbers, totals and statistics.
void CompareByContent(ScanState& state, const TSearchOptions& options, TScanObserver& observer);

} // namespace kestrix
