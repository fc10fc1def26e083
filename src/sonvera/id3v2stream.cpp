/*
 * Reads an ID3v2 tag body through a fixed window, dropping each zero byte that follows 0xFF when
 * the stream is unsynchronised. Without unsynchronisation, Read and Skip move the raw position
 * directly, clipped at the end of the tag. With it, Next and Skip scan bytes through the window
 * that Load refills at the raw position. FPrevious carries the last byte across refills, so a pair
 * split between two windows is still found. Resynchronised and Syncsafe work on whole frames held
 * in memory.
 */
#include "id3v2stream.h"

#include <algorithm>

namespace sonvera {

std::vector<std::uint8_t> Resynchronised(Bytes raw) {
    std::vector<std::uint8_t> out;
    out.reserve(raw.size());
    std::uint8_t previous = 0;
    for (const std::uint8_t byte : raw) {
        // The dropped zero becomes the previous byte, so FF 00 00 yields FF 00.
        if (!(previous == 0xFF && byte == 0))
            out.push_back(byte);
        previous = byte;
    }
    return out;
}

std::uint32_t Syncsafe(const std::uint8_t* p) {
    // 00 00 02 01 gives 2 × 128 + 1 = 257; the top bit of each byte is ignored.
    return (p[0] & 0x7Fu) << 21 | (p[1] & 0x7Fu) << 14 | (p[2] & 0x7Fu) << 7 | (p[3] & 0x7Fu);
}

std::size_t TagStream::Read(std::span<std::uint8_t> out) {
    if (!FUnsync) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Left()));
        const std::size_t read = FFile.ReadAt(FRaw, out.first(count));
        FRaw += read;
        return read;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const int byte = Next();
        if (byte < 0)
            break;
        out[done++] = static_cast<std::uint8_t>(byte);
    }
    return done;
}

void TagStream::Skip(std::uint64_t count) {
    if (!FUnsync) {
        FRaw += std::min(count, Left());
        return;
    }
    while (count > 0 && Load()) {
        const auto start = static_cast<std::size_t>(FRaw - FWindowStart);
        std::size_t i = start;
        // count drops only for bytes that the resynchronised stream would return, so inserted
        // zeros are passed over without being counted.
        for (; i < FWindowLength && count > 0; ++i) {
            const std::uint8_t byte = FWindow[i];
            if (!(FPrevious == 0xFF && byte == 0))
                --count;
            FPrevious = byte;
        }
        FRaw += i - start;
    }
}

bool TagStream::Load() {
    if (AtEnd())
        return false;
    if (FRaw >= FWindowStart && FRaw < FWindowStart + FWindowLength)
        return true;
    FWindowStart = FRaw;
    FWindowLength = FFile.ReadAt(FRaw, std::span(FWindow).first(static_cast<std::size_t>(
                                           std::min<std::uint64_t>(FWindow.size(), Left()))));
    return FWindowLength > 0;
}

int TagStream::Next() {
    for (;;) {
        if (!Load())
            return -1;
        const std::uint8_t byte = FWindow[static_cast<std::size_t>(FRaw - FWindowStart)];
        ++FRaw;
        const bool inserted = FPrevious == 0xFF && byte == 0;
        FPrevious = byte;
        if (!inserted)
            return byte;
    }
}

} // namespace sonvera
