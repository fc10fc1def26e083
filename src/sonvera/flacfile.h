#pragma once

#include "filecursor.h"
#include "id3v2.h"

#include <array>
#include <cstdint>
#include <string>

namespace sonvera {

// The fLaC marker, the STREAMINFO block header and data, read as one 42-byte block.
struct TFlacHeader {
    std::array<std::uint8_t, 4> StreamMarker{};
    std::array<std::uint8_t, 4> MetaDataBlockHeader{};
    std::array<std::uint8_t, 18> Info{};
    std::array<std::uint8_t, 16> MD5Sum{};
};

// A FLAC file: STREAMINFO, the metadata walk and the VORBIS_COMMENT block.
class TFLACfile {
public:
    // True exactly when the file is valid.
    bool ReadFromFile(const std::string& fileName);
    void ResetData() { *this = TFLACfile(); }

    bool IsValid() const;
    double Duration() const;
    // Kilobits per second of the audio after the metadata.
    std::int32_t Bitrate() const { return FBitrate; }

    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Artist() const { return FArtist; }
    const std::u16string& Album() const { return FAlbum; }
    const std::u16string& Year() const { return FYear; }
    const std::u16string& Genre() const { return FGenre; }
    const std::u16string& TrackString() const { return FTrackString; }
    // The comment block has at least one field.
    bool Exists() const { return FExists; }

private:
    void WalkMetadata(FileReader& file, std::uint64_t position);
    void ReadComments(FileCursor cursor);

    TFlacHeader FHeader;
    std::uint8_t FChannels = 0;
    std::int32_t FSampleRate = 0;
    std::uint8_t FBitsPerSample = 0;
    std::uint64_t FFileLength = 0;
    std::uint64_t FSamples = 0;
    std::uint64_t FAudioOffset = 0;
    std::int32_t FBitrate = 0;
    bool FExists = false;
    TID3v2 FID3v2;
    std::u16string FTitle, FArtist, FAlbum, FYear, FGenre, FTrackString;
    // Per file, not per block: title, artist, album, date, genre, track number.
    std::array<bool, 6> FFieldSet{};
};

} // namespace sonvera
