/*
 * Reads the ID3v1 tag from the last 128 bytes of a file. It then reads a Lyrics3 version 2 block
 * that ends where that tag begins, or at the end of the file when there is no tag. Text fields of
 * the Lyrics3 block replace the matching ID3v1 fields, and TotalSize reports the bytes that both
 * take.
 */
#include "id3v1.h"

#include "filecursor.h"
#include "genres.h"
#include "textcodec.h"

#include <array>
#include <vector>

namespace sonvera {
namespace {

constexpr std::uint64_t TagLength = 128;
constexpr std::uint64_t LyricsFooterLength = 15; // six digits of size and "LYRICS200"
// A field's size has five digits.
constexpr std::size_t MaxFieldBytes = 99999;

std::u16string FieldText(Bytes field) {
    // A fixed-width field ends at its first null and loses its trailing blanks before it is
    // decoded.
    return EightBitToUtf16(TrimRightBytes(UpToNull(field)));
}

std::optional<std::int32_t> DecimalField(Bytes digits) {
    return WholeNumber(Latin1ToUtf16(digits));
}

} // namespace

bool TID3v1::ReadFromFile(const std::string& fileName) {
    FileReader file;
    if (!file.Open(fileName)) {
        ResetData();
        return false;
    }
    return ReadFromFile(file);
}

bool TID3v1::ReadFromFile(FileReader& file) {
    ResetData();
    std::array<std::uint8_t, TagLength> tag{};
    // A file shorter than 128 bytes, or without "TAG" at that position, has no tag; ReadFromFile
    // still returns true and goes on to look for Lyrics3.
    FExists =
        file.Size() >= TagLength && file.ReadExact(file.Size() - TagLength, tag) && StartsWith(tag, "TAG");
    if (FExists) {
        const Bytes bytes(tag);
        // Version 1.1 puts a zero (or a blank) at byte 125 and the track number in byte 126, which
        // cuts the comment to 28 bytes.
        const bool version11 = (tag[125] == 0 && tag[126] != 0) || (tag[125] == ' ' && tag[126] != ' ');
        FVersionID = version11 ? 2 : 1;
        FTitle = FieldText(bytes.subspan(3, 30));
        FArtist = FieldText(bytes.subspan(33, 30));
        FAlbum = FieldText(bytes.subspan(63, 30));
        FYear = FieldText(bytes.subspan(93, 4));
        FComment = FieldText(bytes.subspan(97, version11 ? 28 : 30));
        FTrack = version11 ? tag[126] : 0;
        FGenreID = tag[127];
    }
    ReadLyrics3(file, file.Size() - (FExists ? TagLength : 0));
    return true;
}

void TID3v1::ReadLyrics3(FileReader& file, std::uint64_t end) {
    std::array<std::uint8_t, LyricsFooterLength> footer{};
    if (end < footer.size() || !file.ReadExact(end - footer.size(), footer) ||
        !StartsWith(Bytes(footer).subspan(6), "LYRICS200"))
        return;
    const std::int32_t stated = DecimalField(Bytes(footer).first(6)).value_or(0);
    // The stated size covers the fields but not the footer. With a stated size of 1000 and an end
    // of 5000, the fields run from 3985 to 4985. A size that would start before the file is
    // refused.
    if (stated <= 0 || std::uint64_t(stated) + LyricsFooterLength > end)
        return;
    const std::uint64_t size = static_cast<std::uint64_t>(stated);
    // Field by field from the file: the block may be close to a megabyte of lyrics.
    FileCursor fields(file, end - LyricsFooterLength - size, end - LyricsFooterLength);
    std::array<std::uint8_t, 11> begin{};
    if (!fields.Read(begin) || !StartsWith(begin, "LYRICSBEGIN"))
        return;
    FExists2 = true;
    FLyrics2Size = size;

    std::array<std::uint8_t, 8> head{};
    std::vector<std::uint8_t> value;
    while (fields.Read(head)) {
        const Bytes id = Bytes(head).first(3);
        const auto length = DecimalField(Bytes(head).subspan(3));
        const bool wanted =
            StartsWith(id, "INF") || StartsWith(id, "EAL") || StartsWith(id, "EAR") || StartsWith(id, "ETT");
        // Each field head is a three-letter id followed by five decimal digits of length. Fields
        // that are not kept are passed with a limit of zero. A bad length or a short field ends
        // the walk.
        if (!length || *length < 0 ||
            !fields.Field(std::uint64_t(*length), wanted ? MaxFieldBytes : 0, value))
            break;
        const std::u16string text = Trimmed(EightBitToUtf16(value));
        if (StartsWith(id, "INF"))
            FComment = text;
        else if (StartsWith(id, "EAL"))
            FAlbum = text;
        else if (StartsWith(id, "EAR"))
            FArtist = text;
        else if (StartsWith(id, "ETT"))
            FTitle = text;
        else if (!StartsWith(id, "IND") && !StartsWith(id, "LYR") && !StartsWith(id, "AUT") &&
                 !StartsWith(id, "IMG"))
            break;
    }
}

std::u16string TID3v1::Genre() const {
    const std::string_view name = GenreName(FGenreID);
    return std::u16string(name.begin(), name.end());
}

std::uint64_t TID3v1::TotalSize() const {
    // For a tag and 1000 bytes of Lyrics3 fields this is 128 + 1000 + 15 = 1143.
    return (FExists ? TagLength : 0) + (FExists2 ? FLyrics2Size + LyricsFooterLength : 0);
}

} // namespace sonvera
