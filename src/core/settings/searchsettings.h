#pragma once

#include "core/scan/searchoptions.h"
#include "core/settings/settings.h"

namespace kestrix {

// The inputs of a search as the settings file leaves them: folders, masks, limits and options.
// In master select mode the master folders are searched and the search-range folders come second.
TSearchOptions SearchOptionsFromSettings(const TKestrixSettings& settings);

// The stored folder lists of the window's two tabs: include and exclude folders, or in master
// select mode the master folders and the search range.
QStringList& StoredIncludeFolders(TKestrixSettings& settings, bool masterSelect);
const QStringList& StoredIncludeFolders(const TKestrixSettings& settings, bool masterSelect);
QStringList& StoredExcludeFolders(TKestrixSettings& settings, bool masterSelect);
const QStringList& StoredExcludeFolders(const TKestrixSettings& settings, bool masterSelect);

} // namespace kestrix
