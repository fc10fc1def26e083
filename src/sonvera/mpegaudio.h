#pragma once

#include "id3v1.h"
#include "id3v2.h"
#include "mpegframe.h"

#include <string>

namespace sonvera {

// APE tags are recognised by nothing: no APE field takes part in any result, so the reader
// owns one only to keep the reader's shape; it never reads.
class TAPETag {
public:
    void ResetData() {}
    bool Exists() const { return false; }
};

// An MPEG audio file (MPEG-1, 2 and 2.5, Layers I to III) with its ID3v2 and ID3v1 tags.
class TMPEGaudio {
public:
    // False only when the file cannot be opened; whether audio was found shows in Valid().
    bool ReadFromFile(const std::string& fileName);
    void ResetData() { *this = TMPEGaudio(); }

    bool Valid() const;
    // Kilobits per second.
    int BitRate() const;
    // Seconds.
    double Duration() const;

    const TID3v2& ID3v2() const { return FID3v2; }
    const TID3v1& ID3v1() const { return FID3v1; }
    const FrameData& Frame() const { return FFrame; }
    const VBRData& VBR() const { return FVBR; }

private:
    std::uint64_t FFileLength = 0;
    VBRData FVBR;
    FrameData FFrame;
    std::uint64_t FMPEGStart = 0;
    std::uint64_t FMPEGEnd = 0;
    TID3v1 FID3v1;
    TID3v2 FID3v2;
    TAPETag FAPEtag;
};

} // namespace sonvera
