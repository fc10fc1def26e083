#pragma once

#include "core/scan/searchoptions.h"
#include "core/settings/settings.h"

namespace kestrix {

// The inputs of a search as the settings file leaves them: folders, masks, limits and options.
// In master select mode the master folders are searched and the search-range folders come second.
TSearchOptions SearchOptionsFromSettings(const TKestrixSettings& settings);

} // namespace kestrix
