/*
 * Reads an Ogg Vorbis file in three parts. The identification header comes from the first page
 * after any ID3v2 tag, and the comment header from the page after it. The last page's granule
 * position is found by searching backward from the end. Duration prefers that sample count over
 * the sample rate and falls back to an estimate from the nominal bit rate; BitRate and Valid both
 * build on Duration.
 */
#include "oggvorbis.h"

#include "id3v2.h"
#include "oggpacket.h"
#include "textcodec.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace sonvera {
namespace {

constexpr std::size_t PageHeaderLength = 27;
constexpr std::size_t IdentificationLength = 30;
constexpr std::size_t MaxCommentBytes = 250;
// The end of the file is searched for the last page in steps of 241 bytes.
constexpr int LastPageSteps = 50;
constexpr std::uint64_t StepLength = 241;
constexpr std::size_t WindowLength = 251;

// The offset of the first packet of the page at offset, or nothing when the page header cannot
// be read.
std::optional<std::uint64_t> FirstPacket(FileReader& file, std::uint64_t offset, bool requireMarker) {
    std::array<std::uint8_t, PageHeaderLength> header{};
    if (!file.ReadExact(offset, header) || (requireMarker && !StartsWith(header, "OggS")))
        return std::nullopt;
    return offset + PageHeaderLength + header[26];
}

} // namespace

// The fields kept from the comment header; a later field of a name replaces an earlier one.
struct TOggVorbis::Comments {
    std::map<std::string, std::u16string> Fields;
    std::u16string Vendor;
    bool VendorSet = false;

    const std::u16string& operator[](const std::string& name) { return Fields[name]; }
};

bool TOggVorbis::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    FFileSize = file.Size();
    std::array<std::uint8_t, 10> id3{};
    // When the file starts with an ID3v2 tag, the Ogg search begins after it.
    if (file.ReadExact(0, id3) && StartsWith(id3, "ID3"))
        FID3v2Size = ID3v2TagSize(id3.data(), FFileSize);

    const auto first = FirstPacket(file, FID3v2Size, true);
    std::array<std::uint8_t, IdentificationLength> identification{};
    // The packet must be type 1 followed by vorbis; otherwise the file is read but stays invalid.
    // Byte 11 is the channel count, bytes 12 to 15 the sample rate and bytes 20 to 23 the nominal
    // bit rate, all little-endian.
    if (!first || !file.ReadExact(*first, identification) || identification[0] != 1 ||
        !StartsWith(Bytes(identification).subspan(1), "vorbis"))
        return true;
    FChannelModeID = identification[11];
    FSampleRate = static_cast<std::int32_t>(Le32(&identification[12]));
    FBitRateNominal = static_cast<std::uint16_t>(static_cast<std::int32_t>(Le32(&identification[20])) / 1000);

    Comments comments;
    OggPacketReader packet;
    std::array<std::uint8_t, 7> commentHeader{};
    // The identification packet is taken to fill its page, so the comment page is looked for 30
    // bytes after it. Open fails unless an Ogg page header is there.
    if (packet.Open(file, *first + IdentificationLength) &&
        packet.Read(commentHeader) == commentHeader.size() && commentHeader[0] == 3 &&
        StartsWith(Bytes(commentHeader).subspan(1), "vorbis"))
        ReadComments(packet, comments);
    FSamples = LastGranule(file);

    FVendor = comments.Vendor;
    FTitle = comments["TITLE"];
    FArtist = comments["ARTIST"].empty() ? comments["PERFORMER"] : comments["ARTIST"];
    FAlbum = comments["ALBUM"];
    const std::u16string& track = comments["TRACKNUMBER"];
    // Only the part before a slash counts: 3/12 gives 3. Text that is not a whole number gives 0.
    FTrack = static_cast<std::uint8_t>(
        WholeNumber(std::u16string_view(track).substr(0, track.find(u'/'))).value_or(0));
    FDate = comments["DATE"];
    FGenre = comments["GENRE"];
    FComment = comments["COMMENT"].empty() ? comments["DESCRIPTION"] : comments["COMMENT"];
    return true;
}

// The comment packet is read across the pages it spans.
void TOggVorbis::ReadComments(OggPacketReader& packet, Comments& comments) {
    constexpr std::array<std::string_view, 9> Kept = {"TITLE", "ARTIST",  "ALBUM",     "TRACKNUMBER", "DATE",
                                                      "GENRE", "COMMENT", "PERFORMER", "DESCRIPTION"};
    std::vector<std::uint8_t> bytes;
    // The vendor string is read like a field: a string without "=" becomes the vendor.
    std::uint64_t strings = 1;
    // The string count read after the vendor is added, so the loop covers the vendor plus every
    // field. Any read failure ends the loop, keeping what was read so far.
    for (std::uint64_t index = 0; index < strings; ++index) {
        std::uint32_t length = 0;
        if (!packet.Le32(length) || !packet.Field(length, MaxCommentBytes, bytes))
            return;
        if (index == 0) {
            std::uint32_t count = 0;
            if (!packet.Le32(count))
                return;
            strings += count;
        }
        const Bytes text = TrimBytes(bytes);
        const auto equals = std::find(text.begin(), text.end(), std::uint8_t{'='});
        if (equals == text.end()) {
            if (!comments.VendorSet) {
                comments.Vendor = Utf8ToUtf16(text);
                comments.VendorSet = true;
            }
            continue;
        }
        const auto nameLength = static_cast<std::size_t>(equals - text.begin());
        // Names are compared in ASCII upper case, and the value is everything after the first
        // equals sign: title=Song stores Song under TITLE.
        const std::string name = AsciiUpper(text.first(nameLength));
        if (std::find(Kept.begin(), Kept.end(), name) != Kept.end())
            comments.Fields[name] = Trimmed(Utf8ToUtf16(text.subspan(nameLength + 1)));
    }
}

std::int32_t TOggVorbis::LastGranule(FileReader& file) const {
    std::array<std::uint8_t, WindowLength> window{};
    for (int step = 1; step <= LastPageSteps; ++step) {
        // Windows of 251 bytes start 241 bytes apart, so neighbours overlap by 10 and a marker
        // across a boundary is still seen. Step 1 reads the last 251 bytes, and 50 steps reach
        // 12,060 bytes back.
        const std::uint64_t back = StepLength * std::uint64_t(step) + 10;
        if (back > FFileSize)
            break;
        const std::uint64_t start = FFileSize - back;
        const std::size_t count = file.ReadAt(start, window);
        // Positions 241 down to 0 are tried, so the latest marker in a window wins. Higher
        // positions are covered by the previous window.
        for (std::size_t at = StepLength + 1; at-- > 0;) {
            if (at + 4 > count || !StartsWith(Bytes(window).subspan(at), "OggS"))
                continue;
            std::array<std::uint8_t, PageHeaderLength> header{};
            if (!file.ReadExact(start + at, header))
                return 0;
            // Bytes 6 to 9 are the low half of the granule position.
            return static_cast<std::int32_t>(Le32(&header[6]));
        }
    }
    return 0;
}

double TOggVorbis::Duration() const {
    if (FSamples > 0 && FSampleRate > 0)
        return double(FSamples) / FSampleRate;
    if (FBitRateNominal != 0 && FChannelModeID != 0)
        return double(FFileSize - FID3v2Size) / FBitRateNominal / FChannelModeID / 125 * 2;
    return 0;
}

int TOggVorbis::BitRate() const {
    const double duration = Duration();
    if (duration <= 0)
        return 0;
    // Bytes per second divided by 125 give kilobits: 1,000,000 bytes over 62.5 s give 128.
    return ToInt32(RoundHalfEven(double(FFileSize - FID3v2Size) / duration / 125));
}

bool TOggVorbis::Valid() const {
    return (FChannelModeID == 1 || FChannelModeID == 2 || FChannelModeID == 6) && FSampleRate >= 1 &&
           Duration() > 0.1 && static_cast<std::uint16_t>(BitRate()) != 0;
}

} // namespace sonvera
