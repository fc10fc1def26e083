#pragma once

#include "core/compare/filechecksum.h"
#include "core/platform/uniquefd.h"
#include "core/scan/filerecords.h"
#include "core/scan/walkfilesink.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace kestrix {

// Reads, while the walk goes on, what the content comparison reads first of a file above one
// block: its first block. Only files whose size an earlier file of the walk already has are read,
// so nothing is read that the comparison would not read; the first file of each size is left to
// the comparison. The walk's own folder descriptor opens a file, and the file must still be the
// one the walk saw (inode and size). Whatever cannot be read here is read again by the
// comparison, which reports it; so the results and the errors are those of a search without this.
// A file that becomes a candidate is opened again through its checked folder chain for the rest
// of its content, so a file changed after the walk still drops out of its group. Smaller files
// are left alone: for them the checked open is the whole cost of a read.
//
// The reads wait in a short queue, in batches of one folder's files, so that the walk hands them
// over and wakes a reader once per batch; a full queue makes the walk wait, so walking and reading
// go on side by side. Memory stays bounded: after MaxFiles results or MaxSizes sizes it reads no
// more.
class TEarlyReads : public TWalkFileSink {
public:
    static constexpr std::size_t MaxFiles = 1 << 18;
    static constexpr std::size_t MaxSizes = 1 << 18;

    struct TResult {
        std::size_t Index = 0; // in the walk's order of found files
        TFileDigest Digest;    // of the first block
    };

    TEarlyReads(int threads, const std::atomic<bool>& stop);
    ~TEarlyReads();
    TEarlyReads(const TEarlyReads&) = delete;
    TEarlyReads& operator=(const TEarlyReads&) = delete;

    // A file the walk accepted, at that index of its found files, in the folder folderFd (walk
    // node `node`), which stays open for the call only.
    void Accept(int folderFd, std::int32_t node, std::size_t index, const TFileInfoType& file) override;
    // Ends the reading: waits for the reads queued, then Find can be used.
    void Finish();
    // The result for the file found at that index, or nothing.
    const TResult* Find(std::size_t index) const;

private:
    static constexpr std::size_t BatchSize = 32;

    struct TJob {
        QByteArray Name;
        std::uint64_t Inode = 0;
        std::int64_t Size = 0;
        std::size_t Index = 0;
    };
    struct TBatch {
        std::shared_ptr<TUniqueFd> Folder;
        std::vector<TJob> Jobs;
    };

    void WorkerLoop();
    void Read(TChecksummer& sum, int folderFd, const TJob& job, std::vector<TResult>& results);
    // Hands the files gathered so far over to the readers.
    void Flush();
    void StopTaking();

    const std::atomic<bool>& FStop;
    std::size_t FMaxQueued;
    bool FTaking = true;
    std::unordered_set<std::int64_t> FSizes;
    std::int32_t FFolderNode = -1;
    std::shared_ptr<TUniqueFd> FFolder; // a copy of the walk's descriptor of that folder
    std::vector<TJob> FGathered;        // of that folder, not handed over yet
    std::size_t FSubmitted = 0;

    std::mutex FMutex;
    std::condition_variable FWork;
    std::condition_variable FRoom;
    std::deque<TBatch> FQueue;
    bool FDone = false;
    std::vector<TResult> FResults;
    std::vector<std::thread> FThreads;
};

} // namespace kestrix
