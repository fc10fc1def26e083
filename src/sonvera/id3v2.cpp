/*
 * Reads the text frames of an ID3v2.2, 2.3 or 2.4 tag at the start of a file. The header gives the
 * version, flags and size. A TagStream then yields the tag body, undoing whole-tag
 * unsynchronisation in 2.2 and 2.3. Frames named in SlotNames are stripped of their format bytes
 * by FrameData and decoded by FrameText, and every other frame is skipped. The first usable frame
 * of each slot is kept, and the public fields are then built from the slots, some with a fallback
 * slot.
 */
#include "id3v2.h"

#include "id3v2stream.h"
#include "textcodec.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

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
// Looked up by SlotOf: column 0 for versions 2.3 and 2.4, column 1 for version 2.2.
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

// Bytes of frame data decoded per frame; longer data is cut to this.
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
    // The caller only passes non-empty data whose encoding byte is 0 to 3.
    switch (data[0]) {
    case 0:
        text = Latin1ToUtf16(UpToNull(body));
        break;
    case 1: {
        // A big-endian mark switches the byte order; a little-endian mark, or no mark, leaves it
        // little-endian. Either mark is dropped.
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

// Frame header flags (second byte) of versions 2.3 and 2.4.
constexpr std::uint8_t v3Compressed = 0x80, v3Encrypted = 0x40, v3Grouped = 0x20;
constexpr std::uint8_t v4Grouped = 0x40, v4Compressed = 0x08, v4Encrypted = 0x04, v4Unsynchronised = 0x02,
                       v4DataLength = 0x01;
// Tag header flags.
constexpr std::uint8_t tagUnsynchronised = 0x80, tagExtendedHeader = 0x40;

// The data of a frame that is kept, with what its format flags add before it taken off and its
// unsynchronisation undone; nothing for a compressed or encrypted frame.
std::optional<std::vector<std::uint8_t>> FrameData(Bytes raw, int version, std::uint8_t flags,
                                                   bool tagUnsync) {
    ByteCursor cursor(raw);
    std::optional<std::uint32_t> dataLength;
    bool unsync = false;
    if (version == 3) {
        if ((flags & (v3Compressed | v3Encrypted)) != 0)
            return std::nullopt;
        if ((flags & v3Grouped) != 0 && !cursor.Skip(1))
            return std::nullopt;
    } else if (version == 4) {
        if ((flags & (v4Compressed | v4Encrypted)) != 0)
            return std::nullopt;
        if ((flags & v4Grouped) != 0 && !cursor.Skip(1))
            return std::nullopt;
        Bytes indicator;
        if ((flags & v4DataLength) != 0) {
            if (!cursor.Take(4, indicator))
                return std::nullopt;
            // The indicator gives the size after unsynchronisation is undone, so it is applied
            // after Resynchronised below.
            dataLength = Syncsafe(indicator.data());
        }
        // In version 2.4 the tag's unsynchronisation flag is undone frame by frame here, since the
        // stream was opened without it.
        unsync = (flags & v4Unsynchronised) != 0 || tagUnsync;
    }
    Bytes rest;
    cursor.Take(cursor.Remaining(), rest);
    std::vector<std::uint8_t> data =
        unsync ? Resynchronised(rest) : std::vector<std::uint8_t>(rest.begin(), rest.end());
    if (dataLength && *dataLength < data.size())
        data.resize(*dataLength);
    if (data.size() > MaxFrameData)
        data.resize(MaxFrameData);
    return data;
}

} // namespace

std::uint64_t ID3v2TagSize(const std::uint8_t* header, std::uint64_t fileSize) {
    // The four size bytes hold 7 bits each: 00 00 02 01 is 2 × 128 + 1 = 257, and adding 10 for
    // the header gives 267.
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
    // An unknown version or an oversized tag leaves Exists true with no fields.
    if (FVersionID < 2 || FVersionID > 4 || FSize == 0)
        return true;

    const bool version22 = FVersionID == 2;
    const std::uint8_t flags = header[5];
    // Version 2.2 used this flag for a compression that was never defined.
    if (version22 && (flags & tagExtendedHeader) != 0)
        return true;
    const bool tagUnsync = (flags & tagUnsynchronised) != 0;
    // In versions 2.2 and 2.3 the whole tag is unsynchronised, in 2.4 each frame.
    TagStream stream(file, 10, FSize, tagUnsync && FVersionID < 4);
    if (!version22 && (flags & tagExtendedHeader) != 0) {
        std::array<std::uint8_t, 4> size{};
        // A tag that ends inside the size field is left with no fields. For 2.4, the size is
        // raised to at least 4, so subtracting the size field cannot wrap.
        if (stream.Read(size) != size.size())
            return true;
        // Version 2.3 gives the size after the size field, 2.4 the whole header as a syncsafe number.
        if (FVersionID == 3)
            stream.Skip(Be32(size.data()));
        else
            stream.Skip(std::max<std::uint32_t>(Syncsafe(size.data()), 4) - 4);
    }

    const std::size_t headerLength = version22 ? 6 : 10;
    std::array<std::u16string, slCount> slots;
    std::array<bool, slCount> filled{};
    std::vector<std::uint8_t> raw;
    while (!stream.AtEnd()) {
        // Zeroed on each pass, so for the six-byte headers of 2.2 frame[9] is 0 and FrameData sees
        // no flags.
        std::array<std::uint8_t, 10> frame{};
        if (stream.Read(std::span(frame).first(headerLength)) != headerLength)
            break;
        // A frame id must start with a capital letter; padding zeros, or anything else, end the
        // frame walk.
        if (frame[0] < 'A' || frame[0] > 'Z')
            break;
        std::uint64_t frameSize = 0;
        if (version22)
            frameSize = Be24(&frame[3]);
        else if (FVersionID == 4)
            frameSize = Syncsafe(&frame[4]);
        else
            frameSize = Be32(&frame[4]);
        const int slot = SlotOf(
            std::string_view(reinterpret_cast<const char*>(frame.data()), version22 ? 3 : 4), version22);
        std::uint64_t taken = 0;
        // Only the first frame of a slot whose data decodes is kept. Frames of other slots,
        // repeats, and the part of a frame beyond what was read are passed over by the Skip below.
        if (slot >= 0 && !filled[static_cast<std::size_t>(slot)]) {
            // Enough for 500 bytes of data behind the added bytes, twice that when the frame
            // may be unsynchronised.
            const std::uint64_t wanted = (FVersionID == 4 ? 2 : 1) * MaxFrameData + 6;
            raw.resize(static_cast<std::size_t>(std::min(frameSize, wanted)));
            raw.resize(stream.Read(raw));
            taken = raw.size();
            const auto data = FrameData(raw, FVersionID, frame[9], tagUnsync);
            // Empty data or an encoding byte above 3 leaves the slot unfilled, so a later frame of
            // that name can still fill it.
            if (data && !data->empty() && (*data)[0] <= 3) {
                slots[static_cast<std::size_t>(slot)] = FrameText(*data);
                filled[static_cast<std::size_t>(slot)] = true;
            }
        }
        stream.Skip(frameSize - taken);
    }

    // Prefers the first slot and falls back to the second when the first is empty, for example
    // TIT1 when there is no title.
    const auto either = [&](Slot first, Slot second) {
        return slots[first].empty() ? slots[second] : slots[first];
    };
    FTitle = either(slTitle, slContentGroup);
    FArtist = either(slArtist, slOriginalArtist);
    FAlbum = either(slAlbum, slOriginalAlbum);
    FTrackString = slots[slTrack];
    // The track is the number before any '/': "3/12" gives 3, and text that is not a number gives
    // 0.
    FTrack = static_cast<std::uint16_t>(
        WholeNumber(std::u16string_view(FTrackString).substr(0, FTrackString.find(u'/'))).value_or(0));
    // Without a year frame, the first four characters of the recording-time slot (TOR in 2.2) are
    // used.
    FYear = slots[slYear].empty() ? slots[slRecordingTime].substr(0, 4) : slots[slYear];
    // The genre is the text after the last ')': "(17)Rock" gives "Rock", and "(17)" alone gives an
    // empty genre.
    const std::size_t close = slots[slGenre].rfind(u')');
    FGenre = close == std::u16string::npos ? slots[slGenre] : slots[slGenre].substr(close + 1);
    return true;
}

} // namespace sonvera
