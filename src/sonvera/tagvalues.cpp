/*
 * Maps each reader's results onto one TagValues, returning nothing when the reader does not report
 * itself valid.
 */
#include "tagvalues.h"

namespace sonvera {

std::optional<TagValues> ValidValues(const TMPEGaudio& reader) {
    if (!reader.Valid())
        return std::nullopt;
    TagValues values;
    // The ID3v2 tag wins whenever the file starts with one; the two tags are never mixed.
    if (reader.ID3v2().Exists()) {
        const TID3v2& tag = reader.ID3v2();
        // Bit rate and duration are left at 0 here and set after the tag is chosen.
        values = {tag.Title(), tag.Album(), tag.Artist(), tag.Genre(), tag.Year(), tag.Track(), 0, 0};
    } else if (reader.ID3v1().Exists()) {
        const TID3v1& tag = reader.ID3v1();
        values = {tag.Title(), tag.Album(), tag.Artist(), tag.Genre(), tag.Year(), tag.Track(), 0, 0};
    }
    // With neither tag present, only bit rate and duration are filled.
    values.BitRate = static_cast<std::uint16_t>(reader.BitRate());
    values.Duration = reader.Duration();
    return values;
}

std::optional<TagValues> ValidValues(const TWMAfile& reader) {
    if (!reader.Valid())
        return std::nullopt;
    // All eight values come from the WMA reader itself, bit rate and duration included.
    return TagValues{reader.Title(), reader.Album(), reader.Artist(),  reader.Genre(),
                     reader.Year(),  reader.Track(), reader.BitRate(), reader.Duration()};
}

std::optional<TagValues> ValidValues(const TOggVorbis& reader) {
    if (!reader.Valid())
        return std::nullopt;
    // The DATE comment fills the year slot.
    return TagValues{reader.Title(),
                     reader.Album(),
                     reader.Artist(),
                     reader.Genre(),
                     reader.Date(),
                     reader.Track(),
                     static_cast<std::uint16_t>(reader.BitRate()),
                     reader.Duration()};
}

std::optional<TagValues> ValidValues(const TFLACfile& reader) {
    if (!reader.IsValid())
        return std::nullopt;
    // The track is never reported for FLAC.
    return TagValues{reader.Title(),   reader.Album(),   reader.Artist(), reader.Genre(), reader.Year(), 0,
                     reader.Bitrate(), reader.Duration()};
}

std::optional<TagValues> ValidValues(const TRealMediaFile& reader) {
    if (!reader.IsValid())
        return std::nullopt;
    // No album, genre, year, track or stream properties.
    TagValues values;
    // The author goes in the artist slot; bit rate and duration stay 0.
    values.Title = reader.Title();
    values.Artist = reader.Author();
    return values;
}

} // namespace sonvera
