#pragma once

#include "core/scan/scanstate.h"

namespace kestrix::actions {

// Removes the folders of the result (PathTable, last entry first) that are empty now. A folder
// is skipped when it is read-only (no owner write bit), cannot be listed, is reached through a
// symbolic link or is no longer the folder the walk saw; parents that held no result file are
// never touched. On Linux no folder has a system attribute, so `skipSysFolders` changes nothing.
// Returns the number of folders removed.
int RemoveEmptyFolders(const ScanState& state, bool skipSysFolders);

} // namespace kestrix::actions
