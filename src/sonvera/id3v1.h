#pragma once

#include "filereader.h"

#include <cstdint>
#include <string>

namespace sonvera {

// The 128-byte ID3v1 tag (versions 1.0 and 1.1) at the end of a file, with the fields of a
// Lyrics3 version 2 block before it.
class TID3v1 {
public:
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromFile(FileReader& file);
    void ResetData() { *this = TID3v1(); }

    bool Exists() const { return FExists; }
    // 1 for version 1.0, 2 for version 1.1.
    std::uint8_t VersionID() const { return FVersionID; }
    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Artist() const { return FArtist; }
    const std::u16string& Album() const { return FAlbum; }
    const std::u16string& Year() const { return FYear; }
    const std::u16string& Comment() const { return FComment; }
    std::uint8_t Track() const { return FTrack; }
    std::uint8_t GenreID() const { return FGenreID; }
    std::u16string Genre() const;
    bool LyricsExist() const { return FExists2; }
    // Bytes the tag and the Lyrics3 block take at the end of the file.
    std::uint64_t TotalSize() const;

private:
    void ReadLyrics3(FileReader& file, std::uint64_t end);

    bool FExists = false;
    std::uint8_t FVersionID = 0;
    std::u16string FTitle, FArtist, FAlbum, FYear, FComment;
    std::uint8_t FTrack = 0;
    std::uint8_t FGenreID = 255;
    bool FExists2 = false;
    std::uint64_t FLyrics2Size = 0;
};

} // namespace sonvera
