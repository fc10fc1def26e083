#include "core/settings/searchsettings.h"

namespace kestrix {

TSearchOptions SearchOptionsFromSettings(const TKestrixSettings& s) {
    TSearchOptions o;
    static_cast<TSearchSettings&>(o) = s;
    o.Directories = StoredIncludeFolders(s, s.SourceTarget);
    o.ExcludeDirectories = StoredExcludeFolders(s, s.SourceTarget);
    o.FileTypes = StoredIncludeMasks(s, s.CompareMode);
    o.ExcludeTypes = s.ExcludeFileTypes;
    return o;
}

QStringList& StoredIncludeFolders(TKestrixSettings& settings, bool masterSelect) {
    return masterSelect ? settings.SourceDirectories : settings.Directories;
}

const QStringList& StoredIncludeFolders(const TKestrixSettings& settings, bool masterSelect) {
    return masterSelect ? settings.SourceDirectories : settings.Directories;
}

QStringList& StoredExcludeFolders(TKestrixSettings& settings, bool masterSelect) {
    return masterSelect ? settings.TargetDirectories : settings.ExcludeDirectories;
}

const QStringList& StoredExcludeFolders(const TKestrixSettings& settings, bool masterSelect) {
    return masterSelect ? settings.TargetDirectories : settings.ExcludeDirectories;
}

} // namespace kestrix
