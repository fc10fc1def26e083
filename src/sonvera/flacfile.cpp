/*
 * Reads a FLAC stream's properties and its Vorbis comment fields. ReadFromFile steps past a
 * leading ID3v2 tag and reads the marker and STREAMINFO as one 42-byte block. Unless that block is
 * marked last, it then walks the metadata blocks to find where the audio starts. Any
 * VORBIS_COMMENT block on the way is parsed through a cursor bounded to that block. Validity,
 * duration and bitrate all derive from the STREAMINFO fields and the audio offset the walk leaves.
 */
#include "flacfile.h"

#include "filecursor.h"
#include "textcodec.h"

#include <algorithm>
#include <vector>

namespace sonvera {
namespace {

constexpr std::uint8_t mbVorbisComment = 4;
constexpr std::uint8_t mbInvalid = 127;
constexpr std::uint8_t LastBlockFlag = 0x80;
// Of a comment field only this much is read (name, "=" and value): a length field can then not
// make the reader hold a 16 MiB block or field, and no real tag text comes near it.
constexpr std::size_t MaxFieldBytes = 65536;

} // namespace

bool TFLACfile::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    FID3v2.ReadFromFile(file);
    FFileLength = file.Size();
    const std::uint64_t start = FID3v2.Exists() ? FID3v2.Size() : 0;

    std::array<std::uint8_t, 42> header{};
    if (!file.ReadExact(start, header) || !StartsWith(header, "fLaC"))
        return false;
    const Bytes bytes(header);
    std::copy_n(bytes.begin(), 4, FHeader.StreamMarker.begin());
    std::copy_n(bytes.begin() + 4, 4, FHeader.MetaDataBlockHeader.begin());
    std::copy_n(bytes.begin() + 8, 18, FHeader.Info.begin());
    std::copy_n(bytes.begin() + 26, 16, FHeader.MD5Sum.begin());
    // The sample rate is the 20 bits from header byte 18 to the high nibble of byte 20: 44100 Hz
    // is stored as 0x0A, 0xC4 and a high nibble of 4. Channels and bits per sample are stored
    // minus one, hence the +1.
    FSampleRate = static_cast<std::int32_t>(header[18] << 12 | header[19] << 4 | header[20] >> 4);
    FChannels = static_cast<std::uint8_t>(((header[20] >> 1) & 7) + 1);
    FBitsPerSample = static_cast<std::uint8_t>((((header[20] & 1) << 4) | (header[21] >> 4)) + 1);
    FSamples = Be32(&header[22]);

    FAudioOffset = start + header.size();
    if ((header[4] & LastBlockFlag) == 0)
        WalkMetadata(file, FAudioOffset);
    if (!IsValid())
        return false;
    // The bytes after the metadata are turned into kilobits: 4,000,000 bytes give 32,000, and with
    // a duration of 200 seconds the bitrate is 160.
    const double kilobits = double(FFileLength - std::min(FAudioOffset, FFileLength)) / 1000 * 8;
    FBitrate = ToInt32(RoundHalfEven(kilobits / Duration()));
    return true;
}

// Every block but the one marked invalid is passed over, the picture block among them.
void TFLACfile::WalkMetadata(FileReader& file, std::uint64_t position) {
    std::array<std::uint8_t, 4> block{};
    for (;;) {
        if (!file.ReadExact(position, block)) {
            // A block header that is cut short puts the audio offset at the end of the file, so
            // the bitrate comes out as zero.
            position = FFileLength;
            break;
        }
        position += block.size();
        const std::uint32_t length = Be24(&block[1]);
        // A zero-length block ends the walk, leaving the audio offset just after its header.
        if (length == 0)
            break;
        const std::uint8_t type = block[0] & 0x7F;
        if (type == mbInvalid) {
            // Clearing the sample count makes IsValid fail, so ReadFromFile returns false.
            FSamples = 0;
            break;
        }
        if (type == mbVorbisComment)
            ReadComments(FileCursor(file, position, position + length));
        position += length;
        if ((block[0] & LastBlockFlag) != 0)
            break;
    }
    FAudioOffset = position;
}

void TFLACfile::ReadComments(FileCursor cursor) {
    std::uint32_t vendorLength = 0, count = 0;
    if (!cursor.Le32(vendorLength) || !cursor.Skip(vendorLength) || !cursor.Le32(count))
        return;
    // Set again by each comment block that is read, so the count of a later block decides it.
    FExists = count > 0;
    // The first field of a name in the file wins, whichever comment block holds it.
    const struct Target {
        std::string_view Name;
        std::u16string* Field;
        bool* Set;
    } targets[] = {{"TITLE", &FTitle, &FFieldSet[0]}, {"ARTIST", &FArtist, &FFieldSet[1]},
                   {"ALBUM", &FAlbum, &FFieldSet[2]}, {"DATE", &FYear, &FFieldSet[3]},
                   {"GENRE", &FGenre, &FFieldSet[4]}, {"TRACKNUMBER", &FTrackString, &FFieldSet[5]}};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!cursor.Le32(length) || !cursor.Field(length, MaxFieldBytes, bytes))
            return;
        const Bytes field(bytes);
        const auto equals = std::find(field.begin(), field.end(), std::uint8_t{'='});
        if (equals == field.end())
            continue;
        const auto nameLength = static_cast<std::size_t>(equals - field.begin());
        // Names are compared upper-cased, so "title=" and "Title=" both fill the title. A field
        // with no '=' has already been skipped.
        const std::string name = AsciiUpper(field.first(nameLength));
        for (const Target& target : targets) {
            if (*target.Set || target.Name != name)
                continue;
            *target.Field = Utf8ToUtf16(field.subspan(nameLength + 1));
            *target.Set = true;
        }
    }
}

bool TFLACfile::IsValid() const {
    return StartsWith(FHeader.StreamMarker, "fLaC") && FChannels != 0 && FSampleRate > 0 &&
           FBitsPerSample != 0 && FSamples != 0;
}

double TFLACfile::Duration() const {
    return IsValid() ? double(FSamples) / FSampleRate : 0;
}

} // namespace sonvera
