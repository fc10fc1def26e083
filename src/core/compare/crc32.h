#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix {

// CRC-32/ISO-HDLC (reflected polynomial 0xEDB88320). The caller presets the register to
// 0xFFFFFFFF and complements it after the last block.
inline constexpr std::uint32_t Crc32Preset = 0xFFFFFFFFu;

// Feeds count bytes into the running register, one byte at a time through the 256-entry table.
void UpdateCrc32(const void* data, std::uint16_t count, std::uint32_t& crc);

// The same register update over any length, by carry-less multiplication where the processor has
// it; every value equals the table-driven one.
void UpdateCrc32Fast(const void* data, std::size_t count, std::uint32_t& crc);

} // namespace kestrix
