/*
 * Pulls durations, stream format and text tags out of an ASF file's header into FileData.
 * ReadASFHeader walks the header's child objects in turn, using each object's size to find the
 * next. It hands the two description objects to their readers through a FileCursor bounded to that
 * object, so a reader cannot run past the object's end. A failed read quietly ends the walk or the
 * reader and keeps whatever was already stored.
 */
#include "filecursor.h"
#include "textcodec.h"
#include "wmafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sonvera {
namespace {

using Guid = std::array<std::uint8_t, 16>;

// The published GUIDs in their byte order on disk.
constexpr Guid HeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid FilePropertiesObject = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                       0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid StreamPropertiesObject = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid ContentDescriptionObject = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid ExtendedContentDescriptionObject = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                   0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// The slots are in the order of DescriptorNames, so the index of a name found there is the slot it
// fills.
enum TagSlot { tsTitle, tsArtist, tsAlbum, tsTrack, tsYear, tsGenre, tsComment };
constexpr std::array<std::u16string_view, 7> DescriptorNames = {
    u"WM/TITLE", u"WM/AUTHOR", u"WM/ALBUMTITLE", u"WM/TRACK", u"WM/YEAR", u"WM/GENRE", u"WM/DESCRIPTION"};

// An object header is its GUID and its 64-bit size.
constexpr std::size_t ObjectHeaderLength = 24;
constexpr std::size_t MaxTextUnits = 250;

bool IsGuid(Bytes object, const Guid& guid) {
    return std::equal(guid.begin(), guid.end(), object.begin());
}

// A text of byte length bytes; only its first 250 units are read, and kept up to the first
// null (the terminator of ASF strings, or one inside).
bool ReadText(FileCursor& cursor, std::uint32_t bytes, std::u16string& text) {
    std::vector<std::uint8_t> raw;
    if (!cursor.Field(bytes, MaxTextUnits * 2, raw))
        return false;
    text.clear();
    // A trailing odd byte is dropped, and the loop stops at the first zero unit, so a 20-byte
    // field holding A, B, then nulls yields just the two units A and B.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto unit = static_cast<char16_t>(Le16(&raw[i]));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return true;
}

bool ReadCountedText(FileCursor& cursor, std::u16string& text) {
    std::uint32_t bytes = 0;
    return cursor.Le16(bytes) && ReadText(cursor, bytes, text);
}

void ReadContentDescription(FileCursor cursor, FileData& data) {
    std::array<std::uint32_t, 5> lengths{};
    for (std::uint32_t& length : lengths)
        if (!cursor.Le16(length))
            return;
    // Title, author, copyright, description, rating.
    constexpr int Slots[5] = {tsTitle, tsArtist, -1, tsComment, -1};
    std::u16string text;
    // All five texts are read in turn even when unused, since each one's bytes must be passed to
    // reach the next; a zero length has no bytes and is skipped.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] == 0)
            continue;
        if (!ReadText(cursor, lengths[i], text))
            return;
        if (Slots[i] >= 0)
            data.Tag[static_cast<std::size_t>(Slots[i])] = text;
    }
}

void ReadExtendedContentDescription(FileCursor cursor, FileData& data) {
    std::uint32_t count = 0;
    if (!cursor.Le16(count))
        return;
    std::u16string name, value;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0, length = 0;
        if (!ReadCountedText(cursor, name) || !cursor.Le16(type))
            return;
        // Only type 0 values are read as text; any other type is passed over by its length, so the
        // walk through the descriptors stays in step.
        if (type != 0) {
            if (!cursor.Le16(length) || !cursor.Skip(length))
                return;
            continue;
        }
        if (!ReadCountedText(cursor, value))
            return;
        // Names match regardless of surrounding spaces and ASCII case, so wm/title fills the title
        // slot; a later descriptor of the same name replaces an earlier one.
        const std::u16string key = AsciiUpper(Trimmed(name));
        const auto slot = std::find(DescriptorNames.begin(), DescriptorNames.end(), key);
        if (slot != DescriptorNames.end())
            data.Tag[static_cast<std::size_t>(slot - DescriptorNames.begin())] = value;
    }
}

} // namespace

// Each object is read field by field from the file: its declared size moves the walk on but
// sizes no buffer.
void ReadASFHeader(FileReader& file, FileData& data) {
    std::array<std::uint8_t, 30> header{};
    if (!file.ReadExact(0, header) || !IsGuid(header, HeaderObject))
        return;
    // The object count sits after the GUID and the 64-bit size, at offset 24; the two bytes after
    // it are not used, and the first child begins at byte 30.
    const std::uint32_t objects = Le32(&header[24]);
    std::uint64_t position = header.size();
    for (std::uint32_t i = 0; i < objects; ++i) {
        std::array<std::uint8_t, ObjectHeaderLength> objectHeader{};
        if (!file.ReadExact(position, objectHeader))
            return;
        const std::uint32_t size = Le32(&objectHeader[16]);
        // A size that cannot hold the object header would never move the walk on.
        if (size < ObjectHeaderLength)
            return;
        const Bytes id(objectHeader);
        const std::uint64_t end = position + size;
        if (IsGuid(id, FilePropertiesObject)) {
            // Play duration, send duration, preroll, flags, packet sizes, maximum bit rate.
            std::array<std::uint8_t, 40> fields{};
            // The fields start 64 bytes into the object, so 104 is the least size that holds all
            // 40; play duration is at 0, preroll at 16, flags at 24 and maximum bit rate at 36.
            if (size >= 104 && file.ReadExact(position + 64, fields)) {
                data.PlayDuration = Le64(&fields[0]);
                data.Preroll = Le64(&fields[16]);
                data.Broadcast = (Le32(&fields[24]) & 1) != 0;
                data.MaxBitRate = Le32(&fields[36]);
            }
        } else if (IsGuid(id, StreamPropertiesObject)) {
            std::array<std::uint8_t, 10> format{};
            // Likewise 80 + 10 bytes: a 16-bit channel count followed by the 32-bit sample rate
            // and byte rate.
            if (size >= 90 && file.ReadExact(position + 80, format)) {
                data.Channels = static_cast<std::uint16_t>(Le16(&format[0]));
                data.SampleRate = Le32(&format[2]);
                data.ByteRate = Le32(&format[6]);
            }
        } else if (IsGuid(id, ContentDescriptionObject)) {
            ReadContentDescription(FileCursor(file, position + ObjectHeaderLength, end), data);
        } else if (IsGuid(id, ExtendedContentDescriptionObject)) {
            ReadExtendedContentDescription(FileCursor(file, position + ObjectHeaderLength, end), data);
        }
        // An end past the end of the file makes the next object header read fail and stops the
        // walk.
        position = end;
    }
}

} // namespace sonvera
