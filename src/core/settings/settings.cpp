/*
 * Maps a compare mode to the settings field that stores its include masks or its column layout.
 * Modes without a field of their own share FileTypes or ListColumns.
 */
#include "core/settings/settings.h"

namespace kestrix {

QString& StoredIncludeMasks(TKestrixSettings& settings, TCompareMode mode) {
    switch (mode) {
    case TCompareMode::cmMusicTags:
        return settings.MusicFileTypes;
    case TCompareMode::cmPictures:
        return settings.PictureFileTypes;
    default:
        return settings.FileTypes;
    }
}

// The const overload reuses the mutable one. The cast only lets it pick the field, and the result
// is handed back as const.
const QString& StoredIncludeMasks(const TKestrixSettings& settings, TCompareMode mode) {
    return StoredIncludeMasks(const_cast<TKestrixSettings&>(settings), mode);
}

QString& StoredListColumns(TKestrixSettings& settings, TCompareMode mode) {
    switch (mode) {
    case TCompareMode::cmMusicTags:
        return settings.MusicListColumns;
    case TCompareMode::cmOutlook:
        return settings.EmailListColumns;
    case TCompareMode::cmPictures:
        return settings.PictureListColumns;
    default:
        return settings.ListColumns;
    }
}

const QString& StoredListColumns(const TKestrixSettings& settings, TCompareMode mode) {
    return StoredListColumns(const_cast<TKestrixSettings&>(settings), mode);
}

} // namespace kestrix
