/*
 * Decodes 4-byte MPEG audio frame headers and derives each frame's bit rate, sample rate and byte
 * length from tables indexed by the header fields. FindFrame accepts a header only when its
 * computed length lands on a second valid header. It then looks for a Xing header after the side
 * information or, failing that, a VBRI header at a fixed offset, and fills the caller's VBRData
 * with what it finds.
 */
#include "mpegframe.h"

#include <algorithm>
#include <cstring>

namespace sonvera {
namespace {

// Kilobits per second by version group (MPEG-1, MPEG-2 and 2.5), layer and index 0 to 15.
constexpr int BitRates[2][4][16] = {
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
};

// Indexed by VersionID, then SampleRateID. The zero row belongs to version value 1, which
// IsFrameHeader rejects.
constexpr int SampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// The search needs the largest frame within a block: positions 0 to 1,729 of 3,457 bytes.
constexpr std::size_t LastStart = 1729;
constexpr std::size_t SearchedBytes = FrameBlockSize - 1;

// Gives the offset from the frame start to a Xing header: 4 header bytes plus the side
// information. The side information is longer for MPEG-1 and for two channels; ModeID 3 is single
// channel.
std::size_t SideInfoOffset(const FrameData& frame) {
    const bool mono = frame.ModeID == 3;
    if (frame.VersionID == mvMPEG1)
        return mono ? 21 : 36;
    return mono ? 13 : 21;
}

constexpr std::uint32_t XingFrames = 0x1, XingBytes = 0x2;
constexpr std::size_t VbriOffset = 36;

void ReadXing(Bytes block, std::size_t at, VBRData& vbr) {
    const Bytes rest = block.subspan(std::min(at, block.size()));
    if (!StartsWith(rest, "Xing") || rest.size() < 8)
        return;
    // The flags tell which of the frame count and the byte count follow; without a frame count
    // the header gives no duration (Frames stays 0).
    const std::uint8_t* p = rest.data();
    const std::uint32_t flags = Be32(p + 4);
    std::size_t field = 8;
    // With flags 3, the frame count sits at offset 8 and the byte count at 12; with flags 2, the
    // byte count moves to 8. A truncated field returns with Found still false, so the partial
    // values are ignored.
    if ((flags & XingFrames) != 0) {
        if (rest.size() < field + 4)
            return;
        vbr.Frames = Be32(p + field);
        field += 4;
    }
    if ((flags & XingBytes) != 0) {
        if (rest.size() < field + 4)
            return;
        vbr.Bytes = Be32(p + field);
    }
    vbr.Found = true;
    std::memcpy(vbr.ID.data(), p, 4);
}

void ReadVbri(Bytes block, std::size_t at, VBRData& vbr) {
    const Bytes rest = block.subspan(std::min(at, block.size()));
    // The byte count is read at offset 10 and the frame count at 14, so 18 bytes must be present.
    if (!StartsWith(rest, "VBRI") || rest.size() < 18)
        return;
    vbr.Bytes = Be32(rest.data() + 10);
    vbr.Frames = Be32(rest.data() + 14);
    vbr.Found = true;
    std::memcpy(vbr.ID.data(), rest.data(), 4);
}

} // namespace

// Reads four bytes at h, which the caller must have. Rejects a missing sync, version value 1,
// layer value 0, bit-rate index 0 or 15, sample-rate index 3 and emphasis value 2.
bool IsFrameHeader(const std::uint8_t* h) {
    return h[0] == 0xFF && h[1] >= 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 &&
           (h[2] >> 4) != 0 && (h[2] >> 4) != 15 && ((h[2] >> 2) & 3) != 3 && (h[3] & 3) != 2;
}

FrameData DecodeFrameHeader(const std::uint8_t* h) {
    FrameData frame;
    std::memcpy(frame.Data.data(), h, 4);
    frame.VersionID = (h[1] >> 3) & 3;
    frame.LayerID = (h[1] >> 1) & 3;
    frame.ProtectionBit = (h[1] & 1) != 0;
    frame.BitRateID = h[2] >> 4;
    frame.SampleRateID = (h[2] >> 2) & 3;
    frame.PaddingBit = ((h[2] >> 1) & 1) != 0;
    frame.PrivateBit = (h[2] & 1) != 0;
    frame.ModeID = h[3] >> 6;
    frame.ModeExtensionID = (h[3] >> 4) & 3;
    frame.CopyrightBit = ((h[3] >> 3) & 1) != 0;
    frame.OriginalBit = ((h[3] >> 2) & 1) != 0;
    frame.EmphasisID = h[3] & 3;
    return frame;
}

int FrameBitRate(const FrameData& frame) {
    // MPEG-1 uses the first group; MPEG-2 and 2.5 use the second. LayerID 0 hits the zero row.
    // Example: MPEG-1, LayerID 1, index 9 gives 128.
    return BitRates[frame.VersionID == mvMPEG1 ? 0 : 1][frame.LayerID][frame.BitRateID];
}

int FrameSampleRate(const FrameData& frame) {
    return frame.SampleRateID < 3 ? SampleRates[frame.VersionID][frame.SampleRateID] : 0;
}

int FrameCoefficient(const FrameData& frame) {
    // 384 samples a Layer I frame in every version.
    if (frame.LayerID == mlLayer1)
        return 48;
    if (frame.LayerID == mlLayer2 || frame.VersionID == mvMPEG1)
        return 144;
    return 72;
}

int FramePadding(const FrameData& frame) {
    if (!frame.PaddingBit)
        return 0;
    return frame.LayerID == mlLayer1 ? 4 : 1;
}

// Example: MPEG-1 Layer III at 128 kbps and 44,100 Hz with padding gives 144 × 128,000 / 44,100 =
// 417 after truncation, plus 1, for 418 bytes. The product is formed in 64 bits.
int FrameLength(const FrameData& frame) {
    const int sampleRate = FrameSampleRate(frame);
    if (sampleRate == 0)
        return 0;
    // Layer I counts in slots of 4 bytes: the slot count is cut to a whole number first.
    if (frame.LayerID == mlLayer1)
        return static_cast<int>(std::int64_t{12} * FrameBitRate(frame) * 1000 / sampleRate) * 4 +
               FramePadding(frame);
    return static_cast<int>(std::int64_t{FrameCoefficient(frame)} * FrameBitRate(frame) * 1000 / sampleRate) +
           FramePadding(frame);
}

FrameData FindFrame(Bytes block, VBRData& vbr) {
    for (std::size_t p = 0; p <= LastStart && p + 4 <= block.size(); ++p) {
        if (!IsFrameHeader(&block[p]))
            continue;
        FrameData frame = DecodeFrameHeader(&block[p]);
        const auto length = static_cast<std::size_t>(FrameLength(frame));
        // The next header must start no later than byte 3,457 and fit whole in the block. A header
        // without such a successor is passed over as a false sync.
        if (p + length > SearchedBytes || p + length + 4 > block.size() || !IsFrameHeader(&block[p + length]))
            continue;
        frame.Found = true;
        frame.Position = p;
        frame.Size = static_cast<std::uint16_t>(length);
        // Xing is set when the six bytes after the header are all zero.
        frame.Xing = p + 10 <= block.size() &&
                     std::all_of(&block[p + 4], &block[p + 10], [](std::uint8_t b) { return b == 0; });
        ReadXing(block, p + SideInfoOffset(frame), vbr);
        // The VBRI header always lies 32 bytes after the frame header, whatever the version
        // and channel mode.
        if (!vbr.Found)
            ReadVbri(block, p + VbriOffset, vbr);
        return frame;
    }
    // When no frame is found, the result is a default FrameData with Found false, and vbr is left
    // untouched.
    return {};
}

} // namespace sonvera
