#pragma once

#include "cli/options.h"
#include "core/scan/searchoptions.h"

namespace kestrix::cli {

// The options of "scan", with the defaults of a missing settings file in the help.
TCommandSyntax ScanSyntax();

// The on/off flags of the search options given as --NAME or --no-NAME; the last one counts.
void ApplyScanFlags(const TGivenOptions& given, TSearchOptions& options);

} // namespace kestrix::cli
