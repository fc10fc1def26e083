#pragma once

#include "compare/filechecksum.h"
#include "scan/filerecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrix {

// What earlier searches read of files that have not changed since: the comparisons ask before
// they read a file and tell what they read. Kept above them (the checksum cache); a file is named
// by its record and its index among the walk's found files. Calls come from the thread that runs
// the search.
class TFileMemory {
public:
    struct TKnown {
        std::optional<TFileDigest> FirstBlock; // as TChecksummer::FirstBlock gives it
        std::optional<TFileDigest> WholeFile;  // as WholeFile (small files) or RestOfFile gives it
    };

    virtual ~TFileMemory() = default;
    virtual TKnown Recall(const TFileInfoType& file, std::size_t walkIndex) = 0;
    // Either digest may be missing.
    virtual void Learn(const TFileInfoType& file, std::size_t walkIndex, const TFileDigest* firstBlock,
                       const TFileDigest* wholeFile) = 0;
    // The music tags of the file; false when they are not known.
    virtual bool RecallTags(const TFileInfoType& file, std::size_t walkIndex, TAudioInfo& tags) = 0;
    virtual void LearnTags(const TFileInfoType& file, std::size_t walkIndex, const TAudioInfo& tags) = 0;
    // Files the comparisons did not read because Recall answered for them.
    virtual void CountAnswered(std::int64_t files) = 0;
};

} // namespace kestrix
