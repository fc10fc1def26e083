#pragma once

#include "core/scan/filerecords.h"

#include <cstddef>
#include <vector>

namespace kestrix {

// The records of a walk until it ends: appended into chunks that never move, so a reference
// stays valid and growing never copies. Moving them into one list releases each chunk as soon
// as it is emptied, so the walk's peak is the list plus one chunk, not two lists as when a list
// grows by copying. Chunks are mapped from the system, not taken from the heap, so that their
// memory goes back at once.
class TFileStage {
public:
    static constexpr std::size_t ChunkRecords = 16384;

    TFileStage() = default;
    TFileStage(const TFileStage&) = delete;
    TFileStage& operator=(const TFileStage&) = delete;
    ~TFileStage() { Clear(); }

    TFileInfoType& Append();
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    // Appends every record to list, in order, and leaves the stage empty.
    void MoveInto(TFileList& list);
    void Clear();

private:
    TFileInfoType* Chunk(std::size_t i) const { return FChunks[i]; }
    void ReleaseChunk(std::size_t i, std::size_t used);

    std::vector<TFileInfoType*> FChunks;
    std::size_t FSize = 0;
};

} // namespace kestrix
