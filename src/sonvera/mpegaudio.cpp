/*
 * Reads an MPEG audio file in three steps: the ID3v2 and ID3v1 tags, then a block-by-block search
 * for the first frame and its Xing or VBRI header, starting where the ID3v2 tag ends. BitRate and
 * Duration are computed from that frame and VBR data, and Valid checks both against fixed ranges.
 */
#include "mpegaudio.h"

#include "textcodec.h"

#include <vector>

namespace sonvera {

bool TMPEGaudio::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    // Both tag reads must succeed; otherwise no frame is searched, and the reset below clears the
    // tags as well, so Valid is false.
    if (FID3v2.ReadFromFile(file) && FID3v1.ReadFromFile(file)) {
        FFileLength = file.Size();
        // Blocks follow one another without overlap until a frame is found or the file ends.
        std::vector<std::uint8_t> block(FrameBlockSize);
        for (std::uint64_t offset = FID3v2.Size();; offset += FrameBlockSize) {
            const std::size_t count = file.ReadAt(offset, block);
            FFrame = FindFrame(std::span(block).first(count), FVBR);
            if (FFrame.Found) {
                FFrame.Position += offset;
                break;
            }
            if (count < FrameBlockSize)
                break;
        }
    }
    if (!FFrame.Found) {
        ResetData();
        return true;
    }
    FMPEGStart = FFrame.Position;
    // Audio ends where the ID3v1 tag begins. The constant-rate Duration divides this span:
    // 1,280,000 bytes at 128 kbps give 1,280,000 × 8 / 128,000 = 80 s.
    FMPEGEnd = FFileLength - FID3v1.TotalSize();
    return true;
}

int TMPEGaudio::BitRate() const {
    if (!FFrame.Found)
        return 0;
    if (FVBR.Found && FVBR.Frames > 0) {
        // This is the average frame without padding, multiplied by frames per second. For 418
        // bytes at 44,100 Hz with coefficient 144, the result is 418 × 44,100 / 144 / 1000 =
        // 128.01, which rounds to 128.
        const double averageFrame = double(FVBR.Bytes) / FVBR.Frames - FramePadding(FFrame);
        return ToInt32(
            RoundHalfEven(averageFrame * FrameSampleRate(FFrame) / FrameCoefficient(FFrame) / 1000));
    }
    return FrameBitRate(FFrame);
}

double TMPEGaudio::Duration() const {
    if (!FFrame.Found)
        return 0;
    if (FVBR.Found && FVBR.Frames > 0)
        return double(FrameCoefficient(FFrame)) * FVBR.Frames * 8 / FrameSampleRate(FFrame);
    return (double(FMPEGEnd) - double(FMPEGStart)) * 8 / (FrameBitRate(FFrame) * 1000.0);
}

bool TMPEGaudio::Valid() const {
    const int bitRate = BitRate();
    return FFrame.Found && bitRate >= 8 && bitRate <= 448 && Duration() >= 0.1;
}

} // namespace sonvera
