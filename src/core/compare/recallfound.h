#pragma once

#include "core/compare/filememory.h"
#include "core/scan/scanstate.h"

#include <functional>
#include <vector>

namespace kestrix {

// Asks the memory about every found file while the files are still in the walk's order (a file's
// index is its walk index). `take` keeps what it needs of an answer and says whether that makes the
// file known; the memory is told how many were. Without a memory nothing is known.
std::vector<bool>
RecallFoundFiles(ScanState& state, TFileMemory* memory,
                 const std::function<bool(TFileInfoType&, const TFileMemory::TKnown&)>& take);

} // namespace kestrix
