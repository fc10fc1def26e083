/*
 * Reads a RealMedia file in three steps. It checks the .RMF header, walks the chunks after it by
 * their 32-bit sizes until it reaches a CONT chunk, and then reads that chunk's four
 * length-prefixed strings.
 */
#include "realmedia.h"

#include "textcodec.h"

#include <array>

namespace sonvera {
namespace {

// Identifier, 32-bit size and 16-bit version, all big-endian.
constexpr std::size_t ChunkHeaderLength = 10;
constexpr std::uint32_t FileHeaderLength = 18;

} // namespace

bool TRealMediaFile::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    std::array<std::uint8_t, ChunkHeaderLength> chunk{};
    if (!file.ReadExact(0, chunk) || !StartsWith(chunk, ".RMF"))
        return false;
    // The format is set before the header checks, so a file that then fails still reports
    // RealMedia.
    FMediaFormat = TRealMediaFormat::RealMedia;
    std::array<std::uint8_t, 8> versionAndCount{};
    const std::uint32_t headerSize = Be32(&chunk[4]);
    // The header size must cover the 10-byte chunk header and the 8 bytes of version and count.
    // The chunk walk starts where the header ends.
    if (headerSize < FileHeaderLength || !file.ReadExact(ChunkHeaderLength, versionAndCount))
        return false;
    std::uint64_t position = headerSize;
    while (position < file.Size()) {
        if (!file.ReadExact(position, chunk))
            return false;
        if (StartsWith(chunk, "CONT")) {
            FIsValid = ReadContent(file, position + ChunkHeaderLength);
            return FIsValid;
        }
        const std::uint32_t size = Be32(&chunk[4]);
        // A size that cannot hold the chunk header would never move the walk on.
        if (size < ChunkHeaderLength)
            return false;
        position += size;
    }
    // The walk reached the end of the file without finding a CONT chunk.
    return false;
}

bool TRealMediaFile::ReadContent(FileReader& file, std::uint64_t position) {
    std::array<std::u16string*, 4> texts = {&FTitle, &FAuthor, &FCopyright, &FComment};
    // The strings come in this order, each as a 16-bit big-endian length followed by that many
    // 8-bit characters; a length of 5 is followed by 5 bytes.
    for (std::u16string* text : texts) {
        std::array<std::uint8_t, 2> length{};
        if (!file.ReadExact(position, length))
            return false;
        // A 16-bit length: no string can ask for more than 64 KiB.
        const auto bytes = file.ReadBlock(position + 2, Be16(length.data()));
        if (bytes.size() != Be16(length.data()))
            return false;
        *text = EightBitToUtf16(bytes);
        position += 2 + bytes.size();
    }
    return true;
}

} // namespace sonvera
