#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"

namespace kestrix {

class TFileMemory;
class TEarlyReads;

// Groups the files of the sorted FoundFiles whose content is equal (compare modes cmCRC32 and
// cmByteByByte) into DupFiles, with group numbers, totals and statistics.
// What early (when given, finished) read during the walk is not read again; the records then
// hold their walk index in DuplicateNum. So do they when memory is given: it is told every digest
// read, and in CRC32 mode asked first (byte mode never takes a digest it did not read itself).
void CompareByContent(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                      const TEarlyReads* early = nullptr, TFileMemory* memory = nullptr);

} // namespace kestrix
