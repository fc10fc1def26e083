#include "core/compare/exiflocation.h"

#include "core/compare/contentfile.h"

namespace kestrix {

namespace {

constexpr std::uint8_t MarkerAPP1 = 0xE1;
constexpr std::uint8_t MarkerSOS = 0xDA;

bool HasNoLength(std::uint8_t m) {
    return m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD9);
}

// Byte reads at an explicit position through a small window: the position is always the bytes
// consumed plus the skips, as with reads that have no read-ahead.
class TByteSource {
public:
    explicit TByteSource(TContentFile& file) : FFile(file) {}

    std::int64_t Position() const { return FPos; }
    void Skip(std::int64_t n) { FPos += n; }

    bool ReadByte(std::uint8_t& b) {
        if (FPos < FStart || FPos >= FStart + FCount) {
            if (FPos < 0 || !FFile.Seek(FPos))
                return false;
            const std::ptrdiff_t n = FFile.Read(FWindow, sizeof FWindow);
            if (n < 0)
                return false;
            FStart = FPos;
            FCount = n;
            if (n == 0)
                return false;
        }
        b = static_cast<std::uint8_t>(FWindow[FPos - FStart]);
        ++FPos;
        return true;
    }

private:
    TContentFile& FFile;
    char FWindow[4096];
    std::int64_t FStart = 0;
    std::int64_t FCount = 0;
    std::int64_t FPos = 0;
};

} // namespace

bool IsJpegName(const QString& name) {
    return name.endsWith(u".JPG", Qt::CaseInsensitive) || name.endsWith(u".JPEG", Qt::CaseInsensitive);
}

void WalkJpegSegments(const QString& fullPath, const TJpegSegmentCallback& callback) {
    TContentFile file;
    if (file.Open(fullPath))
        WalkJpegSegments(file, callback);
}

void WalkJpegSegments(TContentFile& file, const TJpegSegmentCallback& callback) {
    TByteSource in(file);
    std::uint8_t b0 = 0, b1 = 0;
    if (!in.ReadByte(b0) || !in.ReadByte(b1) || b0 != 0xFF || b1 != 0xD8)
        return;
    for (;;) {
        std::uint8_t m = 0;
        do {
            if (!in.ReadByte(m))
                return;
        } while (m == 0xFF);
        const std::int64_t p = in.Position();
        std::uint32_t length = 0;
        if (!HasNoLength(m)) {
            std::uint8_t hi = 0, lo = 0;
            if (!in.ReadByte(hi) || !in.ReadByte(lo))
                return;
            length = static_cast<std::uint32_t>(hi) << 8 | lo;
            in.Skip(static_cast<std::int64_t>(length) - 2);
        }
        callback(m, static_cast<std::uint16_t>((length + 2) & 0xFFFFu), p - 2);
        // At the end of the file the next read fails, which ends the walk as well.
        if (m == MarkerSOS)
            return;
    }
}

namespace {

template <class Source> bool FindExifRanges(Source& source, TEXIFLocation& ranges) {
    TEXIFLocation found;
    WalkJpegSegments(source, [&found](std::uint8_t marker, std::uint16_t length, std::int64_t offset) {
        if (marker == MarkerAPP1 && length != 0)
            found.push_back({offset, length});
    });
    ranges = std::move(found);
    return !ranges.empty();
}

} // namespace

bool GetExifLocation(const QString& fullPath, TEXIFLocation& ranges) {
    return FindExifRanges(fullPath, ranges);
}

bool GetExifLocation(TContentFile& file, TEXIFLocation& ranges) {
    return FindExifRanges(file, ranges);
}

} // namespace kestrix
