/*
 * Asks the file memory about every found file in one batch, and returns which files the caller's
 * take callback accepted.
 */
#include "core/compare/recallfound.h"

namespace kestrix {

std::vector<bool>
RecallFoundFiles(ScanState& state, TFileMemory* memory,
                 const std::function<bool(TFileInfoType&, const TFileMemory::TKnown&)>& take) {
    const std::size_t n = state.FoundFiles.size();
    std::vector<bool> known(n);
    if (memory == nullptr)
        return known;
    std::vector<TFileMemory::TAsk> asks(n);
    for (std::size_t i = 0; i < n; ++i)
        asks[i] = {&state.FoundFiles[i], i};
    std::int64_t answered = 0;
    // Only an answer that take accepts marks the file known and counts toward the total passed to
    // CountAnswered. A refused answer leaves the file unknown.
    memory->RecallMany(asks, [&](std::size_t i, const TFileMemory::TKnown& k) {
        if (!take(state.FoundFiles[i], k))
            return;
        known[i] = true;
        ++answered;
    });
    memory->CountAnswered(answered);
    return known;
}

} // namespace kestrix
