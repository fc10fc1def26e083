#pragma once

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <vector>

// Byte images of MPEG audio and its tags, for structures the encoders cannot make.
namespace sonvera::test {

enum class TextEncoding : std::uint8_t { Latin1 = 0, Utf16Bom = 1, Utf16BE = 2, Utf8 = 3 };

struct Id3Frame {
    QByteArray Id;
    QByteArray Data;
    std::uint8_t Flags2 = 0;
};

// A text frame: the encoding byte and the text (UTF-16 with a byte-order mark of the chosen
// order for encoding 1), no terminator.
Id3Frame TextFrame(const char* id, const QString& text, TextEncoding encoding = TextEncoding::Latin1,
                   bool bigEndianBom = false);
// A tag of version 2, 3 or 4 (others are written like 3) with padding after the frames.
QByteArray Id3v2Tag(int version, const std::vector<Id3Frame>& frames, int padding = 0);

// Unsynchronisation as ID3v2 writers apply it: a zero after every 0xFF that is followed by a
// byte of 0xE0 or more or by zero, and after a 0xFF at the end.
QByteArray Unsynchronised(const QByteArray& bytes);
// A syncsafe 32-bit number (7 bits a byte).
QByteArray Syncsafe32(std::uint32_t value);
// A tag made by Id3v2Tag with an extended header put before its frames (raw bytes, empty for
// none: the flag is set when it is not empty), the body unsynchronised as a whole when asked,
// and the size recomputed.
QByteArray Id3v2WithHeaderFeatures(const QByteArray& tag, const QByteArray& extendedHeader,
                                   bool unsynchroniseWholeTag);
// The data of a version 2.4 text frame with a data-length indicator, unsynchronised when asked
// (the frame's flags must then be 0x03, else 0x01).
QByteArray Id3v24FrameData(const QByteArray& data, bool unsynchronise);

// A 128-byte ID3v1 tag; a track from 1 to 255 makes it version 1.1.
QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                    const QByteArray& year, const QByteArray& comment, int track, std::uint8_t genre);
// A Lyrics3 version 2 block (fields given as identifier and value) with its size and marker.
QByteArray Lyrics3Block(const std::vector<std::pair<QByteArray, QByteArray>>& fields);

// Frame length of a four-byte header as the MPEG standards give it.
int FrameLength(std::uint32_t header);
// Whole frames of one header, zero-filled, cut to exactly bytes.
QByteArray MpegFrames(std::uint32_t header, std::int64_t bytes);
// One frame with a VBR header ("Xing" or "VBRI") at the given offset, then ordinary frames.
QByteArray VbrStream(std::uint32_t header, const char* id, int offset, std::uint32_t frames,
                     std::uint32_t bytes, int framesAfter = 4);

} // namespace sonvera::test
