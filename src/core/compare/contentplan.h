#pragma once

#include "compare/comparators.h"
#include "compare/filechecksum.h"
#include "scan/filerecords.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kestrix {

inline constexpr std::int64_t FirstBlockLimit = Crc32BlockSize;

// A maximal run of FoundFiles entries that may be equal: one size (and one name, ignoring case,
// when names count too), two files or more.
struct TSizeRun {
    int First = 0;
    int Last = 0;
    int FirstSlot = 0; // its files' slots are FirstSlot … FirstSlot + Last - First
    std::int64_t Size = 0;
    bool Large() const { return Size > FirstBlockLimit; }
};

// What the reading threads learn about one file of a run. Slots are numbered in run order; while
// the comparison runs, a record's DuplicateNum holds its slot, since the sorts of a run move the
// records.
struct TFileSlot {
    int Position = 0; // the record's index in FoundFiles before any run was sorted
    bool Large = false;
    bool NeedsExif = false;
    bool NeedsWhole = false; // checksum of the whole file in the first read (small files, CRC32 mode)
    TEXIFLocation Ranges;
    std::optional<TFileDigest> First;
    std::optional<TFileDigest> Whole;
    std::atomic<bool> Ready{false};
};

// The runs of a sorted FoundFiles, each with its slots.
std::vector<TSizeRun> FindSizeRuns(const TFileList& files, bool sameNames, const TCompareContext& ctx);

} // namespace kestrix
