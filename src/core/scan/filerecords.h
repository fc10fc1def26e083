#pragma once

#include "core/platform/fileattr.h"
#include "core/scan/boxed.h"

#include <cstdint>
#include <QHashFunctions>
#include <QString>
#include <vector>

namespace kestrix {

enum class TCompareMode : std::uint8_t {
    cmCRC32 = 0,
    cmByteByByte = 1,
    cmFileName = 2,
    cmMusicTags = 3,
    cmOutlook = 4,
    cmPictures = 5
};

struct TAudioInfo {
    double Duration = 0.0;
    std::int32_t Track = 0;
    std::int32_t BitRate = 0;
    QString Title;
    QString Album;
    QString Artist;
    QString Genre;
    QString Year;

    bool operator==(const TAudioInfo&) const = default;
};

// What the picture mode learns of a file: its size in pixels as shown (after the EXIF orientation),
// its two fingerprints and, in a result, its distance from its group's reference picture.
struct TPictureInfo {
    bool Read = false; // decoded; a file that was not has no fingerprints
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint64_t DctHash = 0;
    std::uint64_t GradientHash = 0;
    std::int32_t Distance = 0;

    std::int64_t Pixels() const { return std::int64_t{Width} * Height; }
    bool operator==(const TPictureInfo&) const = default;
};

struct TEXIFOffset {
    std::int64_t Offset = 0;
    std::uint16_t Len = 0;

    bool operator==(const TEXIFOffset&) const = default;
};
using TEXIFLocation = std::vector<TEXIFOffset>;

// 88 bytes: a million-file search holds one per file. The flags are bits beside the attributes,
// and the rare extras (music tags, pictures) live on the heap; EXIF ranges stay with the comparison.
struct TFileInfoType {
    // No modification time beyond the DOS one (a record that was not stated).
    static constexpr std::int64_t NoMTime = INT64_MIN;

    std::int32_t Time = 0;   // DOS date/time, 2 s: what list files and exports store
    std::uint32_t Links = 0; // names of the file's inode when the walk saw it
    std::int64_t Size = 0;
    std::uint64_t Inode = 0; // with its device (OwnDevice), the file's identity; 0 = unknown
    // Nanoseconds since the epoch as the walk stated it: what "unchanged since the search" means.
    std::int64_t MTimeNs = NoMTime;
    std::uint32_t Crc32 = 0;
    std::int32_t PathInd = 0;
    std::int32_t DuplicateNum = 0;
    std::uint16_t Attr = 0; // FileAttr bits, all below 0x1000
    bool Selected : 1 = false;
    bool Deleted : 1 = false;
    bool PreChecked : 1 = false;
    // 0: the file is on its folder's device; k: on ScanState::FileDevices[k - 1] (a file of
    // another file system mounted onto its name).
    std::uint8_t OwnDevice = 0;
    QString Name;
    Boxed<TAudioInfo> AudioInfo;
    Boxed<TPictureInfo> PictureInfo;
};
using TFileList = std::vector<TFileInfoType>;

struct TFileCompare {
    std::int32_t IndexInRealArr = 0;
    std::uint32_t Crc32 = 0;
    QString FileName;
    TEXIFLocation EXIFInfo;
};
using TFileCompareArr = std::vector<TFileCompare>;

struct TSortRecType {
    std::int32_t RealNumber = 0;
    std::int32_t SortDupNumber = 0;
};
using TSortList = std::vector<TSortRecType>;

using TStringArr = std::vector<QString>;

enum class TEditMaskMode { mskAdd, mskEdit };

} // namespace kestrix
