/*
 * Helpers that read fixed-width unsigned numbers from bytes in either byte order, and ByteCursor,
 * which takes them from an in-memory buffer front to back, checking each take against the bytes
 * left.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace sonvera {

using Bytes = std::span<const std::uint8_t>;

// Each wider reader is built from a narrower one: for bytes 12 34 56 78, Be16 gives 0x1234, Be32
// 0x12345678, Le16 0x3412 and Le32 0x78563412.
inline std::uint32_t Be16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 8 | p[1];
}
inline std::uint32_t Be24(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 16 | Be16(p + 1);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | Be24(p + 1);
}
inline std::uint32_t Le16(const std::uint8_t* p) {
    return std::uint32_t(p[1]) << 8 | p[0];
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(Le16(p + 2)) << 16 | Le16(p);
}
inline std::uint64_t Le64(const std::uint8_t* p) {
    return std::uint64_t(Le32(p + 4)) << 32 | Le32(p);
}

// Whether the bytes at p start with the ASCII text.
inline bool StartsWith(Bytes data, std::string_view text) {
    return data.size() >= text.size() && std::memcmp(data.data(), text.data(), text.size()) == 0;
}

// Reads a buffer front to back; every take is checked against what remains, a failed one
// leaves the cursor where it was.
class ByteCursor {
public:
    explicit ByteCursor(Bytes data) : FData(data) {}

    std::size_t Remaining() const { return FData.size() - FPos; }
    std::size_t Position() const { return FPos; }

    bool Take(std::size_t count, Bytes& out) {
        // Comparing with Remaining, rather than adding to FPos, keeps a huge count from wrapping
        // around; a count of zero succeeds with an empty span.
        if (count > Remaining())
            return false;
        out = FData.subspan(FPos, count);
        FPos += count;
        return true;
    }
    bool Skip(std::size_t count) {
        Bytes unused;
        return Take(count, unused);
    }
    bool Le16(std::uint32_t& value) { return Number(2, value, sonvera::Le16); }
    bool Le32(std::uint32_t& value) { return Number(4, value, sonvera::Le32); }
    bool Be16(std::uint32_t& value) { return Number(2, value, sonvera::Be16); }

private:
    // Each caller pairs width with the decoder that reads exactly that many bytes.
    bool Number(std::size_t width, std::uint32_t& value, std::uint32_t (*decode)(const std::uint8_t*)) {
        Bytes bytes;
        if (!Take(width, bytes))
            return false;
        value = decode(bytes.data());
        return true;
    }

    Bytes FData;
    std::size_t FPos = 0;
};

} // namespace sonvera
