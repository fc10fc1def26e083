/*
 * Fills the music tags of the found files. Tags are first taken from the file memory; the rest are
 * read on a pool of threads, and the newly read tags are then taught to the memory. The known
 * flags from the recall decide both which files are read and which are learned.
 */
#include "core/compare/tagpool.h"

#include "core/compare/comparepool.h"
#include "core/compare/recallfound.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kestrix {

namespace {

// Reads the tags of the files not known yet.
void ReadTags(ScanState& state, const TSonveraBinding& binding, int threads, const std::vector<bool>& known) {
    const std::size_t n = state.FoundFiles.size();
    // Uses no more workers than files. A single worker reads on the calling thread with the
    // start-up engine.
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(CompareThreadCount(threads)), n);
    std::atomic<std::size_t> next{0};
    // Files are handed out in small batches so that threads share the work evenly.
    constexpr std::size_t Batch = 16;
    auto work = [&state, &next, &known, n](const TTagEngine& engine) {
        while (!state.StopRequested) {
            // fetch_add hands each thread a disjoint batch, so no two threads write one record.
            const std::size_t first = next.fetch_add(Batch);
            if (first >= n)
                return;
            for (std::size_t i = first; i < std::min(n, first + Batch); ++i) {
                if (known[i])
                    continue;
                TFileInfoType& file = state.FoundFiles[i];
                engine.ReadAudioInfo(state.FullPath(file), file.AudioInfo.edit());
            }
        }
    };
    if (workers <= 1) {
        work(binding.Engine());
        return;
    }
    std::vector<std::jthread> pool;
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t)
        pool.emplace_back([&binding, &work] {
            // Each thread makes its own engine because an engine serves one thread at a time. The
            // jthreads join when pool is destroyed, so ReadTags returns only after every read
            // ends.
            const TTagEngine engine(binding);
            work(engine);
        });
}

} // namespace

void ReadFoundTags(ScanState& state, const TSonveraBinding& binding, int threads, TFileMemory* memory) {
    if (!binding.Available() || state.FoundFiles.empty())
        return;
    const std::size_t n = state.FoundFiles.size();
    const std::vector<bool> known =
        RecallFoundFiles(state, memory, [](TFileInfoType& file, const TFileMemory::TKnown& k) {
            if (k.Tags)
                file.AudioInfo.edit() = *k.Tags;
            return k.Tags.has_value();
        });
    ReadTags(state, binding, threads, known);
    // After a stop some files were never read, so nothing is learned.
    if (memory == nullptr || state.StopRequested)
        return;
    for (std::size_t i = 0; i < n; ++i)
        if (!known[i])
            memory->LearnTags(state.FoundFiles[i], i, state.FoundFiles[i].AudioInfo.get());
}

} // namespace kestrix
