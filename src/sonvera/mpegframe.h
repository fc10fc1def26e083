#pragma once

#include "bytes.h"

#include <array>
#include <cstdint>

namespace sonvera {

inline constexpr std::uint8_t mvMPEG25 = 0, mvMPEG2 = 2, mvMPEG1 = 3;
inline constexpr std::uint8_t mlLayer3 = 1, mlLayer2 = 2, mlLayer1 = 3;

// The first audio frame of a file.
struct FrameData {
    bool Found = false;
    std::uint64_t Position = 0;
    std::uint16_t Size = 0;
    bool Xing = false;
    std::array<std::uint8_t, 4> Data{};
    std::uint8_t VersionID = 0;
    std::uint8_t LayerID = 0;
    bool ProtectionBit = false;
    std::uint8_t BitRateID = 0;
    std::uint8_t SampleRateID = 0;
    bool PaddingBit = false;
    bool PrivateBit = false;
    std::uint8_t ModeID = 0;
    std::uint8_t ModeExtensionID = 0;
    bool CopyrightBit = false;
    bool OriginalBit = false;
    std::uint8_t EmphasisID = 0;
};

// A Xing or VBRI header in the first frame.
struct VBRData {
    bool Found = false;
    std::array<char, 4> ID{};
    std::uint32_t Frames = 0;
    std::uint32_t Bytes = 0;
    std::uint8_t Scale = 0;
    std::array<char, 8> VendorID{};
};

inline constexpr std::size_t FrameBlockSize = 3458;

bool IsFrameHeader(const std::uint8_t* header);
FrameData DecodeFrameHeader(const std::uint8_t* header);

// Table bit rate in kilobits per second, sample rate in hertz, coefficient (samples per frame
// divided by 8), padding size in bytes and frame length of a decoded frame.
int FrameBitRate(const FrameData& frame);
int FrameSampleRate(const FrameData& frame);
int FrameCoefficient(const FrameData& frame);
int FramePadding(const FrameData& frame);
int FrameLength(const FrameData& frame);

// Looks for a frame followed by another at the start positions of one block (which may be
// shorter than a full block at the end of a file); Position is within the block. The VBR
// header of a frame found is stored in vbr.
FrameData FindFrame(Bytes block, VBRData& vbr);

} // namespace sonvera
