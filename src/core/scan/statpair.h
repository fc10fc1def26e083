#pragma once

#include "platform/direntries.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>

namespace kestrix {

// States the entries of a listing on two threads: most of a walk's time goes to asking the file
// system for each entry's facts, one entry at a time, while a second core waits. The caller's
// thread states the first half, a helper thread the second; the call returns when both are done,
// so the walk goes on in its own order with every entry already stated. A short list is stated on
// the caller's thread alone: handing it over would cost more than it saves. On a single core there
// is no helper, and every list is stated on the caller's thread.
class TStatPair {
public:
    static constexpr std::size_t ShareFrom = 64; // entries, below which no work is handed over

    TStatPair();
    ~TStatPair();
    TStatPair(const TStatPair&) = delete;
    TStatPair& operator=(const TStatPair&) = delete;

    // folderFd stays open for the call.
    void StatAll(int folderFd, std::span<TDirEntry*> entries);

private:
    void HelperLoop();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    int FFolderFd = -1;
    std::span<TDirEntry*> FShare; // the helper's part; empty when it has none
    bool FQuit = false;
    std::thread FHelper; // last: started once the rest is in place; none on a single core
};

} // namespace kestrix
