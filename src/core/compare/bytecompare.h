#pragma once

#include "core/compare/contentfile.h"
#include "core/scan/filerecords.h"

#include <atomic>
#include <cstddef>
#include <functional>

namespace kestrix {

// Splits files of one size into subgroups of identical content. On return each entry's Crc32 is
// its subgroup number (1, 2, …, numbered in the order of each subgroup's first entry) or 0 for
// a file that matched no other or could not be read. buffer holds bufferSize bytes, at least one
// per entry; each file reads through an equal slice of it, all in lock step. When stop becomes
// set the comparison ends after the current pass and the numbers have no meaning. afterPass runs
// after every pass, on the calling thread. open, when given, opens entry i instead of its FileName.
// How many files a comparison keeps open from pass to pass; more are reopened for every pass.
std::size_t ByteCompareKeepOpenLimit();

using TOpenEntry = std::function<bool(TContentFile&, std::size_t)>;
void CompareFilesByteByByte(TFileCompareArr& files, char* buffer, std::size_t bufferSize,
                            const std::atomic<bool>& stop, const std::function<void()>& afterPass = {},
                            const TOpenEntry& open = {});

} // namespace kestrix
