#pragma once

#include "core/compare/contentfile.h"
#include "core/scan/filerecords.h"

#include <cstdint>
#include <functional>
#include <QString>

namespace kestrix {

// A file counts as JPEG by its name alone: ".JPG" or ".JPEG" at the end, in any case.
bool IsJpegName(const QString& name);

// Called once per marker segment: marker byte, (segment length + 2) modulo 65,536, and the file
// position of the segment's 0xFF prefix.
using TJpegSegmentCallback =
    std::function<void(std::uint8_t marker, std::uint16_t length, std::int64_t offset)>;

// Walks the marker segments of a JPEG file up to the start of scan. A file that cannot be opened,
// does not start with FF D8 or is cut short ends the walk quietly after the segments seen so far.
void WalkJpegSegments(const QString& fullPath, const TJpegSegmentCallback& callback);
void WalkJpegSegments(TContentFile& file, const TJpegSegmentCallback& callback);

// Every APP1 segment before the start of scan; true when there was at least one.
bool GetExifLocation(const QString& fullPath, TEXIFLocation& ranges);
// The same for an open file, read from its start; any file may be given, as one that does not
// start like a JPEG file has no ranges.
bool GetExifLocation(TContentFile& file, TEXIFLocation& ranges);

} // namespace kestrix
