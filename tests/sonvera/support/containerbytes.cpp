/*
 * Serialises the structures the reader tests feed in: ASF objects, which start with a 16-byte GUID
 * and a 64-bit size, and RealMedia chunks, which start with a four-byte id, a 32-bit size and a
 * version. It also builds Ogg pages with their lacing tables, Vorbis identification and comment
 * packets, and FLAC metadata blocks. Each builder returns bytes to be concatenated. AsfHeader,
 * RmFile, OggPage and FlacStart wrap the output of other builders, so a file is put together from
 * the inside out. Sizes and counts are taken from the actual bytes and cast to the field width,
 * which keeps only their low bits.
 */
#include "containerbytes.h"

#include <QtEndian>

namespace sonvera::test {
namespace {

// Writes value as exactly sizeof(T) bytes, lowest first; T picks the width, so
// Little<std::uint16_t>(18) gives 12 00.
template <typename T> QByteArray Little(T value) {
    QByteArray bytes(sizeof(T), 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Same as Little but highest byte first: Big<std::uint32_t>(60) gives 00 00 00 3C.
template <typename T> QByteArray Big(T value) {
    QByteArray bytes(sizeof(T), 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray Guid(std::initializer_list<std::uint8_t> bytes) {
    QByteArray guid;
    for (std::uint8_t b : bytes)
        guid += char(b);
    return guid;
}

// The 16-byte identifiers that AsfObject puts in front of each object.
const QByteArray HeaderGuid =
    Guid({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const QByteArray FilePropertiesGuid =
    Guid({0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const QByteArray StreamPropertiesGuid =
    Guid({0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const QByteArray ContentDescriptionGuid =
    Guid({0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const QByteArray ExtendedContentGuid =
    Guid({0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});

QByteArray AsfObject(const QByteArray& guid, const QByteArray& body) {
    // The size counts the 16-byte GUID and the 8-byte size along with the body: the 80-byte
    // file-properties body gives 104.
    return guid + Little<std::uint64_t>(std::uint64_t(24 + body.size())) + body;
}

// Each UTF-16 code unit, surrogates included, becomes two bytes, low first; terminated adds two
// zero bytes, so "Ab" gives 6 bytes.
QByteArray Utf16LE(const QString& text, bool terminated) {
    QByteArray bytes;
    for (QChar c : text)
        bytes += Little<std::uint16_t>(c.unicode());
    if (terminated)
        bytes += QByteArray(2, '\0');
    return bytes;
}

} // namespace

QByteArray AsfFileProperties(std::uint32_t maxBitRate) {
    // File id to maximum packet size (76 bytes), then the maximum bit rate at byte 100.
    return AsfObject(FilePropertiesGuid, QByteArray(76, '\0') + Little(maxBitRate));
}

QByteArray AsfStreamProperties(std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t byteRate) {
    // Stream type to reserved (54 bytes), then WAVEFORMATEX from its format tag.
    QByteArray format = Little<std::uint16_t>(0x161) + Little(channels) + Little(sampleRate) +
                        Little(byteRate) + Little<std::uint16_t>(2230) + Little<std::uint16_t>(16) +
                        Little<std::uint16_t>(0);
    // Those 54 bytes are the 40 zeros, the 32-bit format length (18 here), a 32-bit zero, a 16-bit
    // 1 and another 32-bit zero.
    QByteArray body = QByteArray(40, '\0') + Little<std::uint32_t>(std::uint32_t(format.size())) +
                      Little<std::uint32_t>(0) + Little<std::uint16_t>(1) + Little<std::uint32_t>(0) + format;
    return AsfObject(StreamPropertiesGuid, body);
}

QByteArray AsfContentDescription(const QString& title, const QString& author, const QString& copyright,
                                 const QString& description, const QString& rating) {
    QByteArray lengths, texts;
    // All five 16-bit lengths come first, then the texts in the same order.
    for (const QString& text : {title, author, copyright, description, rating}) {
        // An empty text gets length 0 and no terminator; any other text is stored with its
        // terminator, so "Ab" has length 6.
        const QByteArray bytes = text.isEmpty() ? QByteArray() : Utf16LE(text, true);
        lengths += Little<std::uint16_t>(std::uint16_t(bytes.size()));
        texts += bytes;
    }
    return AsfObject(ContentDescriptionGuid, lengths + texts);
}

QByteArray AsfString(const QString& text) {
    return Utf16LE(text, true);
}

QByteArray AsfExtendedContentDescription(const std::vector<AsfDescriptor>& descriptors) {
    QByteArray body = Little<std::uint16_t>(std::uint16_t(descriptors.size()));
    for (const AsfDescriptor& d : descriptors) {
        const QByteArray name = Utf16LE(d.Name, true);
        // The name's length counts its terminator; the value's length is its raw byte size,
        // whatever its type.
        body += Little<std::uint16_t>(std::uint16_t(name.size())) + name + Little(d.Type) +
                Little<std::uint16_t>(std::uint16_t(d.Value.size())) + d.Value;
    }
    return AsfObject(ExtendedContentGuid, body);
}

QByteArray AsfHeader(const std::vector<QByteArray>& objects) {
    // The 32-bit count comes from the vector, followed by the two bytes 1 and 2 before the
    // objects.
    QByteArray body = Little<std::uint32_t>(std::uint32_t(objects.size())) + char(1) + char(2);
    for (const QByteArray& object : objects)
        body += object;
    return AsfObject(HeaderGuid, body);
}

QByteArray RmChunk(const char* id, const QByteArray& body, std::uint16_t version) {
    // The size counts the 10 header bytes (4 of id, 4 of size, 2 of version) along with the body;
    // id must point to four readable bytes.
    return QByteArray(id, 4) + Big<std::uint32_t>(std::uint32_t(10 + body.size())) + Big(version) + body;
}

QByteArray RmContent(const QByteArray& title, const QByteArray& author, const QByteArray& copyright,
                     const QByteArray& comment) {
    QByteArray body;
    for (const QByteArray& text : {title, author, copyright, comment})
        body += Big<std::uint16_t>(std::uint16_t(text.size())) + text;
    return RmChunk("CONT", body);
}

QByteArray RmFile(const std::vector<QByteArray>& chunks) {
    QByteArray file =
        RmChunk(".RMF", Big<std::uint32_t>(0) + Big<std::uint32_t>(std::uint32_t(chunks.size())));
    for (const QByteArray& chunk : chunks)
        file += chunk;
    return file;
}

QByteArray OggPage(const QByteArray& packet, std::uint64_t granule, std::uint32_t sequence,
                   std::uint8_t flags) {
    QByteArray segments;
    qsizetype left = packet.size();
    // The lacing table uses 255 for each full segment and ends with a shorter value: 300 bytes
    // give 255, 45; 255 bytes give 255, 0; an empty packet gives a single 0.
    do {
        const auto lace = std::min<qsizetype>(left, 255);
        segments += char(lace);
        left -= lace;
        if (lace < 255)
            break;
    } while (segments.size() < 255);
    // The fixed header is "OggS", version 0, flags, the 64-bit granule, serial 0x5EED, sequence
    // and a zero checksum. That is 26 bytes, with the serial at byte 14, followed by the segment
    // count, the table and the packet.
    return QByteArray("OggS") + char(0) + char(flags) + Little(granule) + Little<std::uint32_t>(0x5EED) +
           Little(sequence) + Little<std::uint32_t>(0) + char(segments.size()) + segments + packet;
}

QByteArray VorbisIdentification(std::uint8_t channels, std::uint32_t sampleRate,
                                std::int32_t nominalBitRate) {
    // The packet is 30 bytes: type 1 and "vorbis", version 0, channels, sample rate, then the
    // three bit rates with only the middle one set, then the byte 0xB8 and framing byte 1.
    return QByteArray("\x01vorbis", 7) + Little<std::uint32_t>(0) + char(channels) + Little(sampleRate) +
           Little<std::int32_t>(0) + Little(nominalBitRate) + Little<std::int32_t>(0) + char(0xB8) + char(1);
}

QByteArray VorbisComments(const QByteArray& vendor, const std::vector<QByteArray>& fields) {
    // Every length is 32-bit little-endian: the vendor's, the field count and each field's.
    QByteArray body = Little<std::uint32_t>(std::uint32_t(vendor.size())) + vendor +
                      Little<std::uint32_t>(std::uint32_t(fields.size()));
    for (const QByteArray& field : fields)
        body += Little<std::uint32_t>(std::uint32_t(field.size())) + field;
    return body;
}

QByteArray VorbisCommentPacket(const QByteArray& vendor, const std::vector<QByteArray>& fields) {
    // Type 3 and "vorbis" go before the shared body, and framing byte 1 goes after it.
    return QByteArray("\x03vorbis", 7) + VorbisComments(vendor, fields) + char(1);
}

QByteArray FlacStart(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t samples,
                     bool lastBlock) {
    QByteArray info = Big<std::uint16_t>(4096) + Big<std::uint16_t>(4096) + QByteArray(6, '\0');
    // The sample rate goes into 20 bits from bit 44, channels minus one into 3 bits from bit 41,
    // bits per sample minus one into 5 bits from bit 36, and the sample count into the low bits.
    // 44,100 Hz stereo 16-bit puts 1 and 15 in the middle fields.
    const std::uint64_t packed = std::uint64_t(sampleRate) << 44 | std::uint64_t(channels - 1) << 41 |
                                 std::uint64_t(bitsPerSample - 1) << 36 | samples;
    // STREAMINFO ends up at 34 bytes: block sizes, six zero bytes, the packed word and 16 bytes of
    // 0x5A.
    info += Big(packed) + QByteArray(16, '\x5A');
    return "fLaC" + FlacBlock(0, info, lastBlock);
}

QByteArray FlacBlock(std::uint8_t type, const QByteArray& data, bool lastBlock) {
    const auto length = std::uint32_t(data.size());
    // The first byte holds the type with 0x80 for the last block, then the length as three
    // big-endian bytes, so only its low 24 bits are kept.
    return QByteArray(1, char(type | (lastBlock ? 0x80 : 0))) + Big(length).mid(1) + data;
}

} // namespace sonvera::test
