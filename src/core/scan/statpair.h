#pragma once

#include "core/platform/direntries.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kestrix {

// States the entries of a listing on several threads: most of a walk's time goes to asking the
// file system for each entry's facts, one entry at a time, and on a cold cache each answer waits
// for the disk. Helper threads state the entries ahead in steps of a few, in order, while the
// caller takes each entry as soon as it is stated; a step no helper has reached yet the caller
// states itself. So the caller's own work overlaps the helpers' asking, the disk gets as many
// requests at once as there are helpers, and the walk goes on in its own order. A short list is
// stated on the caller's thread alone: handing it over would cost more than it saves, unless its
// first entry took long enough to have come from the disk; then it is handed over one entry per
// step, so that every helper has a request in flight. With no helper every list is stated on the
// caller's thread.
class TStatPair {
public:
    static constexpr std::size_t ShareFrom = 64; // entries, below which no work is handed over
    static constexpr std::size_t Step = 32;      // entries taken at a time by either thread
    static constexpr std::size_t MaxEntries = 1024;
    // A stat that takes longer waited for the disk (a cached one takes a microsecond or two).
    static constexpr std::chrono::microseconds ColdStat{20};

    // helpers: the threads that state ahead besides the caller.
    explicit TStatPair(std::size_t helpers = 1);
    ~TStatPair();
    TStatPair(const TStatPair&) = delete;
    TStatPair& operator=(const TStatPair&) = delete;

    // Starts stating up to MaxEntries entries of the folder folderFd; both stay as they are until
    // Finish.
    void Start(int folderFd, std::span<TDirEntry*> entries);
    // Returns once entries[i] is stated. Calls come in the order of i.
    void Await(std::size_t i);
    // The helper leaves the entries, stating no more of them; also after a call of Await was
    // skipped.
    void Finish();

private:
    void HelperLoop();
    // Takes the next step not taken yet; false when there is none.
    bool TakeStep();

    int FFolderFd = -1;
    std::span<TDirEntry*> FEntries;
    std::size_t FStep = Step;
    std::size_t FSteps = 0;
    bool FShared = false; // whether the helper works on the current entries
    std::atomic<std::size_t> FNextStep{0};
    std::array<std::atomic<int>, MaxEntries> FStated{}; // by step; a step may be one entry

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::size_t FHelpersBusy = 0;
    std::uint64_t FGeneration = 0; // of Start calls that handed work over
    bool FQuit = false;
    std::vector<std::thread> FHelpers; // last: started once the rest is in place
};

// Starts the stating of entries and finishes it when it goes, also by an exception.
class TStatScope {
public:
    TStatScope(TStatPair& pair, int folderFd, std::span<TDirEntry*> entries) : FPair(pair) {
        FPair.Start(folderFd, entries);
    }
    ~TStatScope() { FPair.Finish(); }
    TStatScope(const TStatScope&) = delete;
    TStatScope& operator=(const TStatScope&) = delete;

private:
    TStatPair& FPair;
};

} // namespace kestrix
