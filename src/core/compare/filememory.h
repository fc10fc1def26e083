#pragma once

#include "core/compare/filechecksum.h"
#include "core/scan/filerecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
        std::optional<TAudioInfo> Tags;
        std::optional<TPictureInfo> Picture; // size and fingerprints, no distance
    };
    struct TAsk {
        const TFileInfoType* File = nullptr;
        std::size_t WalkIndex = 0;
    };

    virtual ~TFileMemory() = default;
    virtual TKnown Recall(const TFileInfoType& file, std::size_t walkIndex) = 0;
    // Many files at once, much faster than one by one: known(i, …) for each asks[i] known.
    virtual void RecallMany(const std::vector<TAsk>& asks,
                            const std::function<void(std::size_t, const TKnown&)>& known) = 0;
    // Either digest may be missing.
    virtual void Learn(const TFileInfoType& file, std::size_t walkIndex, const TFileDigest* firstBlock,
                       const TFileDigest* wholeFile) = 0;
    virtual void LearnTags(const TFileInfoType& file, std::size_t walkIndex, const TAudioInfo& tags) = 0;
    // Only a picture that was read.
    virtual void LearnPicture(const TFileInfoType& file, std::size_t walkIndex,
                              const TPictureInfo& picture) = 0;
    // Files the comparisons did not read because Recall answered for them.
    virtual void CountAnswered(std::int64_t files) = 0;
};

} // namespace kestrix
