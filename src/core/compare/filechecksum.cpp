#include "core/compare/filechecksum.h"

#include "core/compare/crc32.h"

#include <xxh_x86dispatch.h> // the same hash, by the widest vector unit the processor has

namespace kestrix {

namespace {

TStrongHash ToStrong(XXH128_hash_t h) {
    return {h.low64, h.high64};
}

} // namespace

struct TChecksummer::TBuffer {
    std::unique_ptr<char[]> Data = std::make_unique_for_overwrite<char[]>(BufferSize);
    XXH3_state_t* State = XXH3_createState();
    ~TBuffer() { XXH3_freeState(State); }
};

TChecksummer::TChecksummer() : FBuffer(std::make_unique<TBuffer>()) {
    if (FBuffer->State == nullptr)
        throw std::bad_alloc();
}

TChecksummer::~TChecksummer() = default;

bool TChecksummer::ReadToEnd(TContentFile& file, const TEXIFLocation& ranges, std::uint32_t& crc,
                             const std::atomic<bool>& stop) {
    char* data = FBuffer->Data.get();
    for (;;) {
        const std::int64_t start = file.Position();
        const std::ptrdiff_t n = file.Read(data, BufferSize);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        const auto count = static_cast<std::size_t>(n);
        BlankRanges(data, count, start, ranges);
        UpdateCrc32Fast(data, count, crc);
        XXH3_128bits_update(FBuffer->State, data, count);
        if (stop.load(std::memory_order_relaxed))
            return false; // cut short: the checksum would have no meaning
    }
}

std::optional<TFileDigest> TChecksummer::FirstBlock(const TOpenFile& open, const TEXIFLocation& ranges) {
    TContentFile file;
    if (!open(file))
        return std::nullopt;
    char* data = FBuffer->Data.get();
    const std::ptrdiff_t n = file.Read(data, Crc32BlockSize);
    if (n != Crc32BlockSize)
        return std::nullopt;
    BlankRanges(data, Crc32BlockSize, 0, ranges);
    std::uint32_t crc = Crc32Preset;
    UpdateCrc32Fast(data, Crc32BlockSize, crc);
    TFileDigest digest{~crc, ToStrong(XXH3_128bits(data, Crc32BlockSize))};
    if (file.Size() >= TailCheckFrom && !ReadTail(file, ranges, digest.Tail))
        return std::nullopt;
    return digest;
}

bool TChecksummer::ReadTail(TContentFile& file, const TEXIFLocation& ranges, std::uint32_t& tail) {
    const std::int64_t start = file.Size() - static_cast<std::int64_t>(TailSize);
    char* data = FBuffer->Data.get();
    if (!file.Seek(start) || file.Read(data, TailSize) != static_cast<std::ptrdiff_t>(TailSize))
        return false;
    BlankRanges(data, TailSize, start, ranges);
    tail = static_cast<std::uint32_t>(XXH3_64bits(data, TailSize));
    return true;
}

std::optional<TFileDigest> TChecksummer::WholeFile(const TOpenFile& open, const TEXIFLocation& ranges,
                                                   const std::atomic<bool>& stop) {
    TContentFile file;
    if (!open(file))
        return std::nullopt;
    std::uint32_t crc = Crc32Preset;
    XXH3_128bits_reset(FBuffer->State);
    if (!ReadToEnd(file, ranges, crc, stop))
        return std::nullopt;
    return TFileDigest{~crc, ToStrong(XXH3_128bits_digest(FBuffer->State))};
}

std::optional<TFileDigest> TChecksummer::RestOfFile(const TOpenFile& open, const TEXIFLocation& ranges,
                                                    const TFileDigest& firstBlock,
                                                    const std::atomic<bool>& stop) {
    TContentFile file;
    if (!open(file) || !file.Seek(Crc32BlockSize))
        return std::nullopt;
    std::uint32_t crc = ~firstBlock.Crc32;
    XXH3_128bits_reset(FBuffer->State);
    XXH3_128bits_update(FBuffer->State, &firstBlock.Strong, sizeof firstBlock.Strong);
    if (!ReadToEnd(file, ranges, crc, stop))
        return std::nullopt;
    return TFileDigest{~crc, ToStrong(XXH3_128bits_digest(FBuffer->State))};
}

std::optional<std::uint32_t> GetFirstBlockCrc32(const QString& fullPath, const TEXIFLocation& ranges,
                                                const std::atomic<bool>& stop) {
    (void)stop; // one read: nothing to cut short
    TContentFile file;
    if (!file.Open(fullPath))
        return std::nullopt;
    char block[Crc32BlockSize];
    const std::ptrdiff_t n = file.Read(block, sizeof block);
    if (n < 0)
        return std::nullopt;
    BlankRanges(block, static_cast<std::size_t>(n), 0, ranges);
    std::uint32_t crc = Crc32Preset;
    UpdateCrc32Fast(block, static_cast<std::size_t>(n), crc);
    return ~crc;
}

std::optional<std::uint32_t> GetFileCrc32(const QString& fullPath, const TEXIFLocation& ranges,
                                          const std::atomic<bool>& stop) {
    TContentFile file;
    if (!file.Open(fullPath))
        return std::nullopt;
    std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(Crc32BlockSize);
    std::uint32_t crc = Crc32Preset;
    for (;;) {
        const std::int64_t start = file.Position();
        const std::ptrdiff_t n = file.Read(block.get(), Crc32BlockSize);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        BlankRanges(block.get(), static_cast<std::size_t>(n), start, ranges);
        UpdateCrc32Fast(block.get(), static_cast<std::size_t>(n), crc);
        if (stop.load(std::memory_order_relaxed))
            break;
    }
    return ~crc;
}

} // namespace kestrix
