#pragma once

#include "filereader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sonvera {

// Reads a stretch of a file front to back, field by field, without holding the stretch in
// memory: a length field of the input can move the cursor but never size a buffer beyond what
// the caller keeps. Every take is checked against what remains of the stretch (which ends at
// the end of the file at the latest); a failed one leaves the cursor where it was.
class FileCursor {
public:
    FileCursor(FileReader& file, std::uint64_t begin, std::uint64_t end)
        : FFile(file), FPos(begin), FEnd(std::min(end, file.Size())) {}

    std::uint64_t Position() const { return FPos; }
    std::uint64_t Remaining() const { return FEnd > FPos ? FEnd - FPos : 0; }

    bool Read(std::span<std::uint8_t> out) {
        if (out.size() > Remaining() || !FFile.ReadExact(FPos, out))
            return false;
        FPos += out.size();
        return true;
    }
    bool Skip(std::uint64_t count) {
        if (count > Remaining())
            return false;
        FPos += count;
        return true;
    }
    // A field of length bytes of which only the first keep are wanted: those are read into
    // out, the rest is passed over.
    bool Field(std::uint64_t length, std::size_t keep, std::vector<std::uint8_t>& out) {
        if (length > Remaining())
            return false;
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, keep)));
        if (!FFile.ReadExact(FPos, out))
            return false;
        FPos += length;
        return true;
    }
    bool Le16(std::uint32_t& value) { return Number<2>(value, sonvera::Le16); }
    bool Le32(std::uint32_t& value) { return Number<4>(value, sonvera::Le32); }
    bool Be16(std::uint32_t& value) { return Number<2>(value, sonvera::Be16); }

private:
    template <std::size_t Width>
    bool Number(std::uint32_t& value, std::uint32_t (*decode)(const std::uint8_t*)) {
        std::array<std::uint8_t, Width> bytes{};
        if (!Read(bytes))
            return false;
        value = decode(bytes.data());
        return true;
    }

    FileReader& FFile;
    std::uint64_t FPos;
    std::uint64_t FEnd;
};

} // namespace sonvera
