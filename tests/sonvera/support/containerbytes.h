#pragma once

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Byte images of ASF, RealMedia, Ogg and FLAC structures, for what the encoders cannot make
// and for damaged files.
namespace sonvera::test {

// ASF: objects of the header, the header object around them.
QByteArray AsfFileProperties(std::uint32_t maxBitRate);
QByteArray AsfStreamProperties(std::uint16_t channels, std::uint32_t sampleRate, std::uint32_t byteRate);
// Texts of the content description: title, author, copyright, description, rating.
QByteArray AsfContentDescription(const QString& title, const QString& author, const QString& copyright = {},
                                 const QString& description = {}, const QString& rating = {});
struct AsfDescriptor {
    QString Name;
    std::uint16_t Type = 0; // 0 string, 3 a 32-bit value
    QByteArray Value;       // raw; for strings use AsfString
};
QByteArray AsfString(const QString& text);
QByteArray AsfExtendedContentDescription(const std::vector<AsfDescriptor>& descriptors);
QByteArray AsfHeader(const std::vector<QByteArray>& objects);

// RealMedia: chunks after the ".RMF" chunk.
QByteArray RmChunk(const char* id, const QByteArray& body, std::uint16_t version = 0);
QByteArray RmContent(const QByteArray& title, const QByteArray& author, const QByteArray& copyright,
                     const QByteArray& comment);
QByteArray RmFile(const std::vector<QByteArray>& chunks);

// Ogg Vorbis: pages (without checksums, which the reader does not check) and headers.
QByteArray OggPage(const QByteArray& packet, std::uint64_t granule, std::uint32_t sequence,
                   std::uint8_t flags = 0);
QByteArray VorbisIdentification(std::uint8_t channels, std::uint32_t sampleRate, std::int32_t nominalBitRate);
// A comment body: vendor, count and fields, as Vorbis and FLAC share it.
QByteArray VorbisComments(const QByteArray& vendor, const std::vector<QByteArray>& fields);
QByteArray VorbisCommentPacket(const QByteArray& vendor, const std::vector<QByteArray>& fields);

// FLAC: the marker with STREAMINFO, metadata blocks.
QByteArray FlacStart(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t samples,
                     bool lastBlock);
QByteArray FlacBlock(std::uint8_t type, const QByteArray& data, bool lastBlock);

} // namespace sonvera::test
