#pragma once

#include "filereader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sonvera {

// Undoes unsynchronisation: a zero byte that follows 0xFF was inserted by the writer.
std::vector<std::uint8_t> Resynchronised(Bytes raw);

// A 28-bit number stored in 7 bits a byte.
std::uint32_t Syncsafe(const std::uint8_t* p);

// The bytes of an ID3v2 tag after its header, front to back, with the unsynchronisation of the
// whole tag (versions 2.2 and 2.3) undone on the way. Nothing larger than a window is held,
// whatever the tag declares.
class TagStream {
public:
    TagStream(FileReader& file, std::uint64_t begin, std::uint64_t end, bool unsynchronised)
        : FFile(file), FRaw(begin), FEnd(std::min(end, file.Size())), FUnsync(unsynchronised) {}

    bool AtEnd() const { return FRaw >= FEnd; }
    // Up to out.size() bytes; the count read.
    std::size_t Read(std::span<std::uint8_t> out);
    // Passes over count bytes, or to the end of the tag.
    void Skip(std::uint64_t count);

private:
    std::uint64_t Left() const { return FEnd > FRaw ? FEnd - FRaw : 0; }
    // Whether the window holds the byte at the raw position; false at the end of the tag.
    bool Load();
    // The next byte of the resynchronised tag, -1 at its end.
    int Next();

    FileReader& FFile;
    std::uint64_t FRaw;
    std::uint64_t FEnd;
    bool FUnsync;
    std::uint8_t FPrevious = 0;
    std::array<std::uint8_t, 8192> FWindow{};
    std::uint64_t FWindowStart = 0;
    std::size_t FWindowLength = 0;
};

} // namespace sonvera
