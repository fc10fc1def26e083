#include "core/compare/tagpool.h"

#include "core/compare/comparepool.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kestrix {

void ReadFoundTags(ScanState& state, const TSonveraBinding& binding, int threads) {
    if (!binding.Available() || state.FoundFiles.empty())
        return;
    const std::size_t n = state.FoundFiles.size();
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(CompareThreadCount(threads)), n);
    std::atomic<std::size_t> next{0};
    // Files are handed out in small batches so that threads share the work evenly.
    constexpr std::size_t Batch = 16;
    auto work = [&state, &next, n](const TTagEngine& engine) {
        while (!state.StopRequested) {
            const std::size_t first = next.fetch_add(Batch);
            if (first >= n)
                return;
            for (std::size_t i = first; i < std::min(n, first + Batch); ++i) {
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
            const TTagEngine engine(binding);
            work(engine);
        });
}

} // namespace kestrix
