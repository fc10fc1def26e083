#pragma once

#include "filereader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sonvera {

// One packet of an Ogg stream read front to back, page after page: a packet continues on the
// next page of its stream while its last lacing value is 255. Pages of other streams in between
// are passed over. Only the page in hand is held, whatever the packet's size.
class OggPacketReader {
public:
    // The packet that starts the page at pageOffset; false when no page is there.
    bool Open(FileReader& file, std::uint64_t pageOffset);

    // Up to out.size() bytes; the count read.
    std::size_t Read(std::span<std::uint8_t> out);
    // False when the packet ends first (the reader is then at its end).
    bool Skip(std::uint64_t count);
    // A field of length bytes of which only the first keep are wanted.
    bool Field(std::uint64_t length, std::size_t keep, std::vector<std::uint8_t>& out);
    bool Le32(std::uint32_t& value);

private:
    bool LoadPage(std::uint64_t offset);
    // Bytes of the packet available at the data position without a page or segment change;
    // 0 at the end of the packet.
    std::uint64_t Available();

    FileReader* FFile = nullptr;
    std::array<std::uint8_t, 4> FSerial{};
    std::array<std::uint8_t, 255> FLacing{};
    std::size_t FSegments = 0;
    std::size_t FNextSegment = 0;
    std::uint64_t FPosition = 0;    // file offset of the next byte
    std::uint64_t FSegmentLeft = 0; // bytes left in the current segment
    bool FSegmentEnds = false;      // the current segment ends the packet
    std::uint64_t FPages = 0;
};

} // namespace sonvera
