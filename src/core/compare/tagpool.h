#pragma once

#include "core/compare/sonverabinding.h"
#include "core/scan/scanstate.h"

namespace kestrix {

// Reads the tags of every file in FoundFiles on `threads` threads (0: one per core), each with a
// tag engine of its own. Every file's tags depend on that file alone, so the records end exactly
// as reading them one by one in the walk leaves them. Threads stop early on StopRequested.
void ReadFoundTags(ScanState& state, const TSonveraBinding& binding, int threads);

} // namespace kestrix
