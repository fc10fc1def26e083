#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"

#include <cstdint>

namespace kestrix {

// The distance between two fingerprints that a "Similarity" level still takes as the same
// picture. The default takes copies scaled down to an eighth, recompressed, turned by their EXIF
// orientation, converted, lightly brightened, cropped by a few percent or marked with a small
// text, and keeps apart shots of one scene taken a moment apart.
int PictureDistanceLimit(int similarity);

// How far apart two pictures are: the larger of the distances of their two fingerprints (0 to 64).
int PictureDistance(const TPictureInfo& a, const TPictureInfo& b);

// Groups the pictures of FoundFiles (PictureInfo read) into DupFiles around reference pictures:
// each group's first file is its largest picture (then the newest), and every other member lies
// within maxDistance of it, so a chain of small steps never joins two unlike pictures. Each
// member's PictureInfo.Distance is its distance from the reference. Reads no file.
void CompareBySimilarPictures(ScanState& state, int maxDistance, bool masterSelect, TScanObserver& observer);

} // namespace kestrix
