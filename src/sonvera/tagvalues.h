#pragma once

#include "tagengine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonvera {

// What a tag function reports of a file.
struct TagValues {
    std::u16string Title, Album, Artist, Genre, Year;
    std::int32_t Track = 0;
    std::int32_t BitRate = 0;
    double Duration = 0;
};

// The values of the file a reader read last; nothing when it is not valid.
std::optional<TagValues> ValidValues(const TMPEGaudio& reader);
std::optional<TagValues> ValidValues(const TWMAfile& reader);
std::optional<TagValues> ValidValues(const TOggVorbis& reader);
std::optional<TagValues> ValidValues(const TFLACfile& reader);
std::optional<TagValues> ValidValues(const TRealMediaFile& reader);

} // namespace sonvera
