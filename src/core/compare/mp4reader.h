#pragma once

#include "core/scan/filerecords.h"

#include <functional>
#include <QString>

namespace kestrix {

// Text of an ID3v1 genre number, empty when there is none.
using TGenreLookup = std::function<QString(int number)>;

// Reads the duration (movie header), the iTunes-style items (udta/meta/ilst) and the bit rate of
// the last sound track of an MP4/M4A file into info, which starts empty. A file that cannot be
// opened or is not a regular file, and any damaged box, leave what was found so far. Never reads
// past a box's end or the file's end. Returns whether at least one value was found.
bool ReadMp4Tags(const QString& fileName, TAudioInfo& info, const TGenreLookup& genreName);

} // namespace kestrix
