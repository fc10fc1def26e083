#pragma once

#include "core/platform/direntries.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>

namespace kestrix {

// States the entries of a listing on two threads: most of a walk's time goes to asking the file
// system for each entry's facts, one entry at a time, while a second core waits. A helper thread
// states the entries ahead in steps of a few, in order, while the caller takes each entry as soon
// as it is stated; a step the helper has not reached yet the caller states itself. So the
// caller's own work on the entries overlaps the helper's asking, and the walk goes on in its own
// order. A short list is stated on the caller's thread alone: handing it over would cost more than
// it saves. On a single core there is no helper, and every list is stated on the caller's thread.
class TStatPair {
public:
    static constexpr std::size_t ShareFrom = 64; // entries, below which no work is handed over
    static constexpr std::size_t Step = 32;      // entries taken at a time by either thread
    static constexpr std::size_t MaxEntries = 1024;

    TStatPair();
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
    std::size_t FSteps = 0;
    bool FShared = false; // whether the helper works on the current entries
    std::atomic<std::size_t> FNextStep{0};
    std::array<std::atomic<int>, MaxEntries / Step> FStated{};

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    bool FHelperBusy = false;
    bool FQuit = false;
    std::thread FHelper; // last: started once the rest is in place; none on a single core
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
