#pragma once

#include "core/compare/contentfile.h"
#include "core/scan/filerecords.h"
#include "core/scan/scanobserver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <QString>

namespace kestrix {

// Reads of the checksum routines cover this many bytes so that a block count fits UpdateCrc32;
// it is also the size of the first block that narrows a size group.
inline constexpr std::int64_t Crc32BlockSize = 65521;
// A file this large also gives a digest of its last bytes with its first block: files equal at the
// start but not at the end are then told apart without reading them whole.
inline constexpr std::int64_t TailCheckFrom = 2 * Crc32BlockSize;
inline constexpr std::size_t TailSize = 4096;

// CRC-32 of the first block (up to 65,521 bytes) with the ranges blanked; nothing when the file
// cannot be read. When stop became set meanwhile the value has no meaning.
std::optional<std::uint32_t> GetFirstBlockCrc32(const QString& fullPath, const TEXIFLocation& ranges,
                                                const std::atomic<bool>& stop);
// CRC-32 of the whole file with the ranges blanked; nothing when it cannot be read. Ends early,
// with a meaningless value, when stop becomes set.
std::optional<std::uint32_t> GetFileCrc32(const QString& fullPath, const TEXIFLocation& ranges,
                                          const std::atomic<bool>& stop);

// XXH3-128 of the same bytes as the CRC-32: a CRC-32 match is not proof of equal content.
struct TStrongHash {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;
    bool operator==(const TStrongHash&) const = default;
};

struct TFileDigest {
    std::uint32_t Crc32 = 0;
    TStrongHash Strong;
    std::uint32_t Tail = 0; // FirstBlock's digest of the last TailSize bytes; 0 below TailCheckFrom
};

// The reading side of the content comparison, one per thread: a read buffer larger than a block
// and a strong-hash state, both reused from file to file.
class TChecksummer {
public:
    static constexpr std::size_t BufferSize = 1 << 20;

    TChecksummer();
    ~TChecksummer();
    TChecksummer(const TChecksummer&) = delete;
    TChecksummer& operator=(const TChecksummer&) = delete;

    // The first block of a file larger than a block, and its tail from TailCheckFrom on. A file
    // that now holds less than that has changed since the walk and counts as unreadable.
    std::optional<TFileDigest> FirstBlock(const TOpenFile& open, const TEXIFLocation& ranges);
    // The whole file from its start. Nothing when the file cannot be read or stop became set.
    std::optional<TFileDigest> WholeFile(const TOpenFile& open, const TEXIFLocation& ranges,
                                         const std::atomic<bool>& stop);
    // The whole file, going on after the first block whose digest FirstBlock gave: the CRC-32
    // equals WholeFile's, the strong hash covers both parts; no byte is read twice.
    std::optional<TFileDigest> RestOfFile(const TOpenFile& open, const TEXIFLocation& ranges,
                                          const TFileDigest& firstBlock, const std::atomic<bool>& stop);

    // Opens a file by its full path.
    static TOpenFile ByPath(const QString& fullPath) {
        return [fullPath](TContentFile& file) {
            return file.Open(fullPath);
        };
    }

private:
    // The digest of the file's last TailSize bytes; false when they cannot be read.
    bool ReadTail(TContentFile& file, const TEXIFLocation& ranges, std::uint32_t& tail);
    // Reads on to the end of the file into the CRC register and the strong-hash state; false on a
    // read error or a stop request.
    bool ReadToEnd(TContentFile& file, const TEXIFLocation& ranges, std::uint32_t& crc,
                   const std::atomic<bool>& stop);

    struct TBuffer;
    std::unique_ptr<TBuffer> FBuffer;
};

} // namespace kestrix
