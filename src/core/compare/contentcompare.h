#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"

namespace kestrix {

class TEarlyReads;

// Groups the files of the sorted FoundFiles whose content is equal (compare modes cmCRC32 and
// cmByteByByte) into DupFiles, with group numbers, totals and statistics.
// What early (when given, finished) read during the walk is not read again; the records then
// hold their walk index in DuplicateNum.
void CompareByContent(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                      const TEarlyReads* early = nullptr);

} // namespace kestrix
