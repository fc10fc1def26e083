/*
 * Implements the chunked staging of file records. Each chunk is an anonymous mapping of
 * ChunkRecords records, and records are built in place with placement new. Releasing a chunk
 * destroys its used records before unmapping it.
 */
#include "core/scan/filestage.h"

#include <memory>
#include <new>
#include <sys/mman.h>

namespace kestrix {

namespace {

constexpr std::size_t ChunkBytes = TFileStage::ChunkRecords * sizeof(TFileInfoType);

} // namespace

TFileInfoType& TFileStage::Append() {
    // A new chunk is needed exactly when the count is a multiple of ChunkRecords, e.g. before the
    // 1st, 16385th and 32769th record.
    const std::size_t at = FSize % ChunkRecords;
    if (at == 0) {
        // Reserving first means the push_back below cannot throw and leak the fresh mapping.
        FChunks.reserve(FChunks.size() + 1);
        void* p = ::mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        FChunks.push_back(static_cast<TFileInfoType*>(p));
    }
    TFileInfoType* record = new (FChunks.back() + at) TFileInfoType();
    ++FSize;
    return *record;
}

void TFileStage::ReleaseChunk(std::size_t i, std::size_t used) {
    std::destroy_n(Chunk(i), used);
    ::munmap(Chunk(i), ChunkBytes);
    FChunks[i] = nullptr;
}

void TFileStage::MoveInto(TFileList& list) {
    list.reserve(list.size() + FSize);
    for (std::size_t c = 0; c < FChunks.size(); ++c) {
        // Only the last chunk is partly filled: with 20000 records, chunk 1 holds 20000 - 16384 =
        // 3616.
        const std::size_t used = std::min(ChunkRecords, FSize - c * ChunkRecords);
        TFileInfoType* chunk = Chunk(c);
        for (std::size_t i = 0; i < used; ++i)
            list.push_back(std::move(chunk[i]));
        ReleaseChunk(c, used);
    }
    FChunks.clear();
    FSize = 0;
}

void TFileStage::Clear() {
    for (std::size_t c = 0; c < FChunks.size(); ++c)
        ReleaseChunk(c, std::min(ChunkRecords, FSize - c * ChunkRecords));
    FChunks.clear();
    FSize = 0;
}

} // namespace kestrix
