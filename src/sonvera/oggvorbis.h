#pragma once

#include "oggpacket.h"

#include <cstdint>
#include <string>

namespace sonvera {

// An Ogg Vorbis file: the identification header, the comment header and the granule position
// of the last page.
class TOggVorbis {
public:
    // False when the file cannot be opened.
    bool ReadFromFile(const std::string& fileName);
    void ResetData() { *this = TOggVorbis(); }

    bool Valid() const;
    double Duration() const;
    // Kilobits per second over the whole file.
    int BitRate() const;

    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Artist() const { return FArtist; }
    const std::u16string& Album() const { return FAlbum; }
    std::uint16_t Track() const { return FTrack; }
    const std::u16string& Date() const { return FDate; }
    const std::u16string& Genre() const { return FGenre; }
    const std::u16string& Comment() const { return FComment; }
    const std::u16string& Vendor() const { return FVendor; }

private:
    struct Comments;
    void ReadComments(OggPacketReader& packet, Comments& comments);
    std::int32_t LastGranule(FileReader& file) const;

    std::uint64_t FFileSize = 0;
    std::uint8_t FChannelModeID = 0;
    std::int32_t FSampleRate = 0;
    std::uint16_t FBitRateNominal = 0;
    std::int32_t FSamples = 0;
    std::uint64_t FID3v2Size = 0;
    std::u16string FTitle, FArtist, FAlbum, FDate, FGenre, FComment, FVendor;
    std::uint16_t FTrack = 0;
};

} // namespace sonvera
