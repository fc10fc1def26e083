#pragma once

#include "filereader.h"

#include <cstdint>
#include <string>

namespace sonvera {

// The ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of a file.
class TID3v2 {
public:
    // False when the file cannot be opened or is shorter than a tag header.
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromFile(FileReader& file);
    void ResetData() { *this = TID3v2(); }

    // The file starts with "ID3", even when no frame could be read.
    bool Exists() const { return FExists; }
    std::uint8_t VersionID() const { return FVersionID; }
    // The whole tag with header and footer; 0 when it would be larger than the file.
    std::uint64_t Size() const { return FSize; }
    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Artist() const { return FArtist; }
    const std::u16string& Album() const { return FAlbum; }
    std::uint16_t Track() const { return FTrack; }
    const std::u16string& TrackString() const { return FTrackString; }
    const std::u16string& Year() const { return FYear; }
    const std::u16string& Genre() const { return FGenre; }

private:
    bool FExists = false;
    std::uint8_t FVersionID = 0;
    std::uint64_t FSize = 0;
    std::u16string FTitle, FArtist, FAlbum, FTrackString, FYear, FGenre;
    std::uint16_t FTrack = 0;
};

// The ID3v2 tag size from a 10-byte header that starts with "ID3": the stated size with header
// and optional footer, 0 when that exceeds the file.
std::uint64_t ID3v2TagSize(const std::uint8_t* header, std::uint64_t fileSize);

} // namespace sonvera
