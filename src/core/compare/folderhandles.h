#pragma once

#include "core/compare/contentfile.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kestrix {

// One file as the comparison opens it: its folder, its name and what the walk saw of it.
struct TFileKey {
    std::int32_t PathInd = -1;
    // The record's own name, not a copy: the reading threads share the blocks that names are
    // kept in, and a copy per read would make them take turns at its reference count. The record
    // stays in place while its file is read.
    const QString* Name = nullptr;
    std::uint64_t Inode = 0; // 0: not recorded, not checked
    std::int64_t Size = 0;
};

// Opens the files of the comparison through their folders' chains: every folder is reopened
// step by step from its root with openat(O_NOFOLLOW | O_DIRECTORY), and each step must still be
// the folder the walk recorded (device and inode). A folder or file that is no longer what the
// walk saw is "changed": never read. Paths of any length work, as no full path is ever resolved.
//
// Folder descriptors (O_PATH) are shared by the reading threads and held in a bounded cache,
// least recently used first out; a shortage of descriptors empties the cache and tries again.
// The cache is split by folder into shards with a lock and a share of the bound each, so that
// threads opening files in different folders seldom wait for one another.
class TFolderHandles {
public:
    enum class TResult { Opened, Changed, Failed };

    explicit TFolderHandles(const ScanState& state, std::size_t maxOpen = DefaultMaxOpen());
    TFolderHandles(const TFolderHandles&) = delete;
    TFolderHandles& operator=(const TFolderHandles&) = delete;

    // error gets the system error when the result is Failed.
    TResult Open(TContentFile& file, const TFileKey& key, int& error);

    // A quarter of the descriptor limit, at most 8,192.
    static std::size_t DefaultMaxOpen();

private:
    using THandle = std::shared_ptr<TUniqueFd>;
    THandle Cached(std::int32_t node);
    void Cache(std::int32_t node, const THandle& handle);
    THandle Folder(std::int32_t node, int& error);
    void DropCached();

    struct TShard {
        std::mutex Mutex;
        std::list<std::int32_t> Lru; // most recently used first
        std::unordered_map<std::int32_t, std::pair<THandle, std::list<std::int32_t>::iterator>> Cache;
    };
    static constexpr std::size_t MaxShards = 16;
    TShard& ShardOf(std::int32_t node) { return FShards[static_cast<std::size_t>(node) % FShards.size()]; }

    const ScanState& FState;
    std::vector<TShard> FShards; // never resized: shards hold locks
    const std::size_t FMaxPerShard;
};

} // namespace kestrix
