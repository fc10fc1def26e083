/*
 * Produces ID3v2, ID3v1 and Lyrics3 tag bytes and MPEG audio frames for the reader tests. Id3v2Tag
 * lays out frames made by TextFrame. Id3v2WithHeaderFeatures rewrites the header of such a tag to
 * add an extended header or whole-tag unsynchronisation, and Id3v24FrameData puts a syncsafe
 * length before frame data. FrameLength turns a four-byte frame header into the frame's byte
 * count. MpegFrames uses that count to repeat a frame up to a given size, and VbrStream uses it to
 * place a VBR header inside a first frame.
 */
#include "mpegbytes.h"

#include <QtEndian>
#include <stdexcept>

namespace sonvera::test {
namespace {

QByteArray BigEndian32(std::uint32_t value) {
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray Syncsafe(std::uint32_t value) {
    QByteArray bytes(4, 0);
    // Seven bits go into each byte, most significant byte first, with every top bit clear: 500 = 3
    // × 128 + 116 gives 00 00 03 74, and bits above the 28th are dropped.
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

QByteArray Field(const QByteArray& text, int width) {
    // Cuts text to width bytes or pads it to width with zero bytes.
    return text.left(width).leftJustified(width, '\0');
}

} // namespace

Id3Frame TextFrame(const char* id, const QString& text, TextEncoding encoding, bool bigEndianBom) {
    QByteArray data(1, char(encoding));
    switch (encoding) {
    case TextEncoding::Latin1:
        data += text.toLatin1();
        break;
    case TextEncoding::Utf8:
        data += text.toUtf8();
        break;
    case TextEncoding::Utf16Bom:
    case TextEncoding::Utf16BE: {
        // Utf16BE is always big-endian and has no BOM; Utf16Bom writes FE FF or FF FE and then
        // follows the order that bigEndianBom picks.
        const bool bigEndian = encoding == TextEncoding::Utf16BE || bigEndianBom;
        if (encoding == TextEncoding::Utf16Bom)
            data += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        // Each code unit is written separately, so a surrogate pair becomes four bytes; no
        // terminator is added.
        for (QChar c : text) {
            const char16_t unit = c.unicode();
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            data += bigEndian ? QByteArray{} + high + low : QByteArray{} + low + high;
        }
        break;
    }
    }
    return {QByteArray(id), data};
}

QByteArray Id3v2Tag(int version, const std::vector<Id3Frame>& frames, int padding) {
    QByteArray body;
    for (const Id3Frame& frame : frames) {
        const auto size = std::uint32_t(frame.Data.size());
        // Version 2 uses a three-character id and a 24-bit size. Version 4 uses a syncsafe 32-bit
        // size and other versions a plain one, followed by two flag bytes, the second taken from
        // Flags2.
        if (version == 2) {
            body += frame.Id.left(3) + BigEndian32(size).mid(1);
        } else {
            body += frame.Id.left(4) + (version == 4 ? Syncsafe(size) : BigEndian32(size));
            body += char(0);
            body += char(frame.Flags2);
        }
        body += frame.Data;
    }
    body += QByteArray(padding, '\0');
    // Revision and flags are zero; the syncsafe size counts frames and padding but not the 10-byte
    // header.
    return QByteArray("ID3") + char(version) + char(0) + char(0) + Syncsafe(std::uint32_t(body.size())) +
           body;
}

QByteArray Unsynchronised(const QByteArray& bytes) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        // A zero byte is inserted after each 0xFF that is followed by 0xE0 or higher or by 0x00,
        // or that ends the input: FF E0 becomes FF 00 E0.
        if (std::uint8_t(bytes[i]) == 0xFF &&
            (i + 1 == bytes.size() || std::uint8_t(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == 0))
            out += char(0);
    }
    return out;
}

QByteArray Syncsafe32(std::uint32_t value) {
    return Syncsafe(value);
}

QByteArray Id3v2WithHeaderFeatures(const QByteArray& tag, const QByteArray& extendedHeader,
                                   bool unsynchroniseWholeTag) {
    // The extended header goes before the frames and is unsynchronised together with them.
    QByteArray body = extendedHeader + tag.mid(10);
    if (unsynchroniseWholeTag)
        body = Unsynchronised(body);
    QByteArray header = tag.left(10);
    // Byte 5 gains 0x80 for whole-tag unsynchronisation and 0x40 for an extended header; the size
    // is recomputed because both steps change the body length.
    header[5] = char(std::uint8_t(header[5]) | (unsynchroniseWholeTag ? 0x80 : 0) |
                     (extendedHeader.isEmpty() ? 0 : 0x40));
    return header.left(6) + Syncsafe(std::uint32_t(body.size())) + body;
}

QByteArray Id3v24FrameData(const QByteArray& data, bool unsynchronise) {
    // The prefixed length is that of the data before unsynchronisation.
    return Syncsafe(std::uint32_t(data.size())) + (unsynchronise ? Unsynchronised(data) : data);
}

QByteArray Id3v1Tag(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                    const QByteArray& year, const QByteArray& comment, int track, std::uint8_t genre) {
    // "TAG" and the four fields take 3 + 30 + 30 + 30 + 4 = 97 bytes; with the 30 comment bytes
    // and the genre byte the tag is always 128.
    QByteArray tag = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4);
    // A positive track shortens the comment to 28 bytes, followed by a zero and the track byte;
    // only the track's low 8 bits survive.
    if (track > 0)
        tag += Field(comment, 28) + char(0) + char(track);
    else
        tag += Field(comment, 30);
    return tag + char(genre);
}

QByteArray Lyrics3Block(const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
    QByteArray block = "LYRICSBEGIN";
    for (const auto& [id, value] : fields)
        block += id + QByteArray::number(value.size()).rightJustified(5, '0') + value;
    // The 6-digit total counts from LYRICSBEGIN through the last field. One field "IND" with value
    // "01" makes 11 + 8 + 2 = 21, written as 000021 before "LYRICS200".
    return block + QByteArray::number(block.size()).rightJustified(6, '0') + "LYRICS200";
}

int FrameLength(std::uint32_t header) {
    // Kilobits per second by MPEG-1 / MPEG-2 and 2.5, then layer III, II, I.
    static const int BitRates[2][3][16] = {
        {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
        {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}}};
    static const int Rates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // The version sits in bits 19–20, the layer in 17–18, the bit-rate index in 12–15, the rate
    // index in 10–11 and padding in bit 9.
    const int version = (header >> 19) & 3, layer = (header >> 17) & 3;
    const int bitRateIndex = (header >> 12) & 15, rateIndex = (header >> 10) & 3, padding = (header >> 9) & 1;
    // Layer 0 and version 1 have no table entries and throw instead of giving a length.
    if (layer == 0 || version == 1)
        throw std::logic_error("reserved layer or version");
    const bool mpeg1 = version == 3;
    const int bitRate = BitRates[mpeg1 ? 0 : 1][layer - 1][bitRateIndex] * 1000;
    const int rate = Rates[version][rateIndex];
    if (layer == 3)
        return (12 * bitRate / rate + padding) * 4;
    // Layer II and MPEG-1 layer III use 144, and other layer III versions use 72: 144 × 128,000 /
    // 44,100 truncates to 417.
    return (layer == 2 || mpeg1 ? 144 : 72) * bitRate / rate + padding;
}

QByteArray MpegFrames(std::uint32_t header, std::int64_t bytes) {
    QByteArray frame = BigEndian32(header) + QByteArray(FrameLength(header) - 4, '\0');
    QByteArray out;
    out.reserve(qsizetype(bytes + frame.size()));
    // Whole frames are appended until bytes is reached and the surplus is cut off, so the last
    // frame may be partial: 1,000 bytes of 417-byte frames take three frames and keep 1,000.
    while (out.size() < bytes)
        out += frame;
    out.truncate(qsizetype(bytes));
    return out;
}

QByteArray VbrStream(std::uint32_t header, const char* id, int offset, std::uint32_t frames,
                     std::uint32_t bytes, int framesAfter) {
    QByteArray first = BigEndian32(header) + QByteArray(FrameLength(header) - 4, '\0');
    QByteArray vbr(id, 4);
    // The Xing layout has flags 3, then frames, then bytes; the other layout stores bytes before
    // frames.
    if (vbr == "Xing")
        vbr += BigEndian32(3) + BigEndian32(frames) + BigEndian32(bytes);
    else
        // Version 1, no delay, quality 75; readers check the version.
        vbr += QByteArray("\x00\x01\x00\x00\x00\x4B", 6) + BigEndian32(bytes) + BigEndian32(frames);
    // The VBR header overwrites the frame's zero bytes from offset on.
    first.replace(offset, vbr.size(), vbr);
    // The stream ends after framesAfter whole frames, so it holds 1 + framesAfter frames of equal
    // length.
    return first + MpegFrames(header, std::int64_t(FrameLength(header)) * framesAfter);
}

} // namespace sonvera::test
