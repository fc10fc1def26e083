#include "id3v2.h"

#include "textcodec.h"

#include <array>
#include <string_view>

namespace sonvera {
namespace {

// Frames kept, by slot: the name in versions 2.3 and 2.4, then in version 2.2.
enum Slot {
    slTitle,
    slArtist,
    slAlbum,
    slTrack,
    slYear,
    slGenre,
    slComment,
    slComposer,
    slEncoder,
    slCopyright,
    slLanguage,
    slLink,
    slRecordingTime,
    slOriginalArtist,
    slContentGroup,
    slOriginalAlbum,
    slSize,
    slCount
};
constexpr std::array<std::array<std::string_view, 2>, slCount> SlotNames = {{
    {"TIT2", "TT2"},
    {"TPE1", "TP1"},
    {"TALB", "TAL"},
    {"TRCK", "TRK"},
    {"TYER", "TYE"},
    {"TCON", "TCO"},
    {"COMM", "COM"},
    {"TCOM", "TCM"},
    {"TENC", "TEN"},
    {"TCOP", "TCR"},
    {"TLAN", "TLA"},
    {"WXXX", "WXX"},
    {"TDRC", "TOR"},
    {"TOPE", "TOA"},
    {"TIT1", "TT1"},
    {"TOAL", "TOT"},
    {"TSIZ", "TSI"},
}};

constexpr std::size_t MaxFrameData = 500;

int SlotOf(std::string_view id, bool version22) {
    for (std::size_t i = 0; i < SlotNames.size(); ++i)
        if (SlotNames[i][version22 ? 1 : 0] == id)
            return static_cast<int>(i);
    return -1;
}

// Encodings: 0 ISO-8859-1, 1 UTF-16 with byte-order mark (little-endian without one),
// 2 UTF-16BE, 3 UTF-8. The encoding byte leads the data.
std::u16string FrameText(Bytes data) {
    Bytes body = data.subspan(1);
    std::u16string text;
    switch (data[0]) {
    case 0:
        text = Latin1ToUtf16(UpToNull(body));
        break;
    case 1: {
        const bool bigEndian = body.size() >= 2 && body[0] == 0xFE && body[1] == 0xFF;
        const bool bom = bigEndian || (body.size() >= 2 && body[0] == 0xFF && body[1] == 0xFE);
        text = Utf16ToUtf16(body.subspan(bom ? 2 : 0), bigEndian);
        break;
    }
    case 2:
        text = Utf16ToUtf16(body, true);
        if (!text.empty() && text[0] == u'\xFEFF')
            text.erase(0, 1);
        break;
    default:
        text = Utf8ToUtf16(UpToNull(body));
        break;
    }
    return Trimmed(text);
}

} // namespace

std::uint64_t ID3v2TagSize(const std::uint8_t* header, std::uint64_t fileSize) {
    std::uint64_t size = (std::uint64_t{header[6]} << 21) + (std::uint64_t{header[7]} << 14) +
                         (std::uint64_t{header[8]} << 7) + header[9] + 10;
    if ((header[5] & 0x10) != 0)
        size += 10;
    return size > fileSize ? 0 : size;
}

bool TID3v2::ReadFromFile(const std::string& fileName) {
    FileReader file;
    if (!file.Open(fileName)) {
        ResetData();
        return false;
    }
    return ReadFromFile(file);
}

bool TID3v2::ReadFromFile(FileReader& file) {
    ResetData();
    std::array<std::uint8_t, 10> header{};
    if (!file.ReadExact(0, header))
        return false;
    if (!StartsWith(header, "ID3"))
        return true;
    FExists = true;
    FVersionID = header[3];
    FSize = ID3v2TagSize(header.data(), file.Size());
    if (FVersionID < 2 || FVersionID > 4 || FSize == 0)
        return true;

    const bool version22 = FVersionID == 2;
    const std::size_t headerLength = version22 ? 6 : 10;
    std::array<std::u16string, slCount> slots;
    std::array<bool, slCount> filled{};
    std::uint64_t position = 10;
    while (position < FSize && position < file.Size()) {
        std::array<std::uint8_t, 10> frame{};
        if (!file.ReadExact(position, std::span(frame).first(headerLength)))
            break;
        if (frame[0] < 'A' || frame[0] > 'Z')
            break;
        std::uint64_t frameSize = 0;
        if (version22)
            frameSize = Be24(&frame[3]);
        else if (FVersionID == 4)
            frameSize = (frame[4] & 0x7Fu) << 21 | (frame[5] & 0x7Fu) << 14 | (frame[6] & 0x7Fu) << 7 |
                        (frame[7] & 0x7Fu);
        else
            frameSize = Be32(&frame[4]);
        const std::uint64_t dataPosition = position + headerLength;
        const bool skipped = !version22 && (frame[9] & 0x80) != 0;
        const int slot = SlotOf(
            std::string_view(reinterpret_cast<const char*>(frame.data()), version22 ? 3 : 4), version22);
        if (!skipped && slot >= 0 && !filled[static_cast<std::size_t>(slot)]) {
            const auto data = file.ReadBlock(
                dataPosition, static_cast<std::size_t>(std::min<std::uint64_t>(frameSize, MaxFrameData)));
            if (!data.empty() && data[0] <= 3) {
                slots[static_cast<std::size_t>(slot)] = FrameText(data);
                filled[static_cast<std::size_t>(slot)] = true;
            }
        }
        position = dataPosition + frameSize;
    }

    const auto either = [&](Slot first, Slot second) {
        return slots[first].empty() ? slots[second] : slots[first];
    };
    FTitle = either(slTitle, slContentGroup);
    FArtist = either(slArtist, slOriginalArtist);
    FAlbum = either(slAlbum, slOriginalAlbum);
    FTrackString = slots[slTrack];
    FTrack = static_cast<std::uint16_t>(
        WholeNumber(std::u16string_view(FTrackString).substr(0, FTrackString.find(u'/'))).value_or(0));
    FYear = slots[slYear].empty() ? slots[slRecordingTime].substr(0, 4) : slots[slYear];
    const std::size_t close = slots[slGenre].rfind(u')');
    FGenre = close == std::u16string::npos ? slots[slGenre] : slots[slGenre].substr(close + 1);
    return true;
}

} // namespace sonvera
