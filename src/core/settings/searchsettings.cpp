/*
 * Builds search options from the settings. It copies the shared TSearchSettings part whole, lets
 * SourceTarget pick the folder lists, and lets the compare mode pick the include masks.
 */
#include "core/settings/searchsettings.h"

namespace kestrix {

TSearchOptions SearchOptionsFromSettings(const TKestrixSettings& s) {
    TSearchOptions o;
    static_cast<TSearchSettings&>(o) = s;
    // With SourceTarget on, the master folders take the place of the include folders and the
    // search-range folders take the place of the exclude folders.
    o.Directories = s.SourceTarget ? s.SourceDirectories : s.Directories;
    o.ExcludeDirectories = s.SourceTarget ? s.TargetDirectories : s.ExcludeDirectories;
    o.FileTypes = StoredIncludeMasks(s, s.CompareMode);
    o.ExcludeTypes = s.ExcludeFileTypes;
    return o;
}

} // namespace kestrix
