#pragma once

#include "filereader.h"

#include <array>
#include <cstdint>
#include <string>

namespace sonvera {

// The working record of the WMA reader; the tag slots are title, artist, album, track, year,
// genre and comment.
struct FileData {
    std::uint64_t FileSize = 0;
    std::uint32_t MaxBitRate = 0;
    // Of the File Properties Object: 100-nanosecond units, milliseconds, and whether the two
    // are unknown (a live stream).
    std::uint64_t PlayDuration = 0;
    std::uint64_t Preroll = 0;
    bool Broadcast = false;
    std::uint16_t Channels = 0;
    std::uint32_t SampleRate = 0;
    std::uint32_t ByteRate = 0;
    std::array<std::u16string, 7> Tag;
};

// A WMA file: the objects of the ASF header.
class TWMAfile {
public:
    // False when the file cannot be opened; FValid tells whether it is usable.
    bool ReadFromFile(const std::string& fileName);
    void ResetData() { *this = TWMAfile(); }

    bool Valid() const { return FValid; }
    double Duration() const { return FDuration; }
    // Kilobits per second.
    std::int32_t BitRate() const { return FBitRate; }
    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Artist() const { return FArtist; }
    const std::u16string& Album() const { return FAlbum; }
    std::int32_t Track() const { return FTrack; }
    const std::u16string& Year() const { return FYear; }
    const std::u16string& Genre() const { return FGenre; }
    const std::u16string& Comment() const { return FComment; }

private:
    bool FValid = false;
    std::uint64_t FFileSize = 0;
    std::uint16_t FChannelModeID = 0;
    std::uint32_t FSampleRate = 0;
    double FDuration = 0;
    std::int32_t FBitRate = 0;
    std::u16string FTitle, FArtist, FAlbum, FYear, FGenre, FComment;
    std::int32_t FTrack = 0;
};

// Reads the header objects of an ASF file into data.
void ReadASFHeader(FileReader& file, FileData& data);

} // namespace sonvera
