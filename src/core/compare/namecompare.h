#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"

namespace kestrix {

// How file names are matched in compare mode cmFileName.
struct TNameMatchOptions {
    bool IncludeExt = true;
    bool IncludeSize = false;
    int MaxChars = 0; // characters that take part; 0 or less: the whole names
};

// Groups the files of the sorted FoundFiles whose names match into DupFiles, without opening any.
// Each file is matched against the first file of its run only.
void CompareByFileNameOnly(ScanState& state, const TNameMatchOptions& match, bool masterSelect,
                           TScanObserver& observer);

} // namespace kestrix
