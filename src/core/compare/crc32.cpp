#include "core/compare/crc32.h"

#include <array>
#include <isa-l/crc.h>

namespace kestrix {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Crc32Table = MakeCrc32Table();
static_assert(Crc32Table[1] == 0x77073096u && Crc32Table[255] == 0x2D02EF8Du);

} // namespace

void UpdateCrc32(const void* data, std::uint16_t count, std::uint32_t& crc) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = crc;
    for (std::uint16_t i = 0; i < count; ++i)
        c = Crc32Table[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    crc = c;
}

// The library takes and returns the complemented register, as zlib's crc32 does.
void UpdateCrc32Fast(const void* data, std::size_t count, std::uint32_t& crc) {
    if (count == 0)
        return;
    crc = ~crc32_gzip_refl(~crc, static_cast<const unsigned char*>(data), count);
}

} // namespace kestrix
