#pragma once

#include "core/compare/comparators.h"
#include "core/compare/filechecksum.h"
#include "core/scan/filerecords.h"

#include <atomic>
#include <cstdint>
#include <optional>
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
// records. One digest serves both reads of a large file: the first block's until the rest of the
// file is read, then the whole file's. A million slots take 32 bytes each: the rare EXIF ranges
// are kept beside them, and a slot's record is found through its run.
struct TFileSlot {
    enum class THave : std::uint8_t { Nothing, FirstBlock, WholeFile };

    TStrongHash Strong;
    std::uint32_t Crc32 = 0;
    std::uint32_t Tail = 0; // of the first block's read
    bool Large = false;
    bool NeedsExif = false;
    bool NeedsWhole = false; // checksum of the whole file in the first read (small files, CRC32 mode)
    THave Have = THave::Nothing;
    bool HasRanges = false; // EXIF ranges to blank, kept beside the slots
    std::atomic<bool> Ready{false};

    bool HasFirst() const { return Have == THave::FirstBlock; }
    bool HasWhole() const { return Have == THave::WholeFile; }
    TFileDigest Digest() const { return {Crc32, Strong, Tail}; }
    void Set(const std::optional<TFileDigest>& d, THave what) {
        Have = d ? what : THave::Nothing;
        if (d) {
            Crc32 = d->Crc32;
            Strong = d->Strong;
            Tail = d->Tail;
        }
    }
};

static_assert(sizeof(TFileSlot) <= 32);

// The runs of a sorted FoundFiles, each with its slots.
std::vector<TSizeRun> FindSizeRuns(const TFileList& files, bool sameNames, const TCompareContext& ctx);

} // namespace kestrix
