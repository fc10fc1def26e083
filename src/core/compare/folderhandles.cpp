#include "core/compare/folderhandles.h"

#include "core/platform/descriptorlimit.h"
#include "core/platform/direntries.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kestrix {

namespace {

// Other threads may give descriptors back meanwhile; a shortage that outlasts this is an error.
constexpr int ShortageAttempts = 50;
// Runs of one size come from folders all over the tree: a cache smaller than the folder count
// turns most opens into a chain of reopened folders.
constexpr std::size_t MaxCachedFolders = 8192;

void WaitForDescriptors(int attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
}

} // namespace

std::size_t TFolderHandles::DefaultMaxOpen() {
    return std::clamp<std::size_t>(DescriptorLimit(SIZE_MAX) / 4, 4, MaxCachedFolders);
}

TFolderHandles::TFolderHandles(const ScanState& state, std::size_t maxOpen)
    : FState(state), FShards(std::clamp<std::size_t>(maxOpen, 1, MaxShards)),
      FMaxPerShard(std::max<std::size_t>(maxOpen, 1) / FShards.size()) {
}

TFolderHandles::THandle TFolderHandles::Cached(std::int32_t node) {
    TShard& shard = ShardOf(node);
    std::lock_guard lock(shard.Mutex);
    const auto it = shard.Cache.find(node);
    if (it == shard.Cache.end())
        return {};
    shard.Lru.splice(shard.Lru.begin(), shard.Lru, it->second.second);
    return it->second.first;
}

void TFolderHandles::Cache(std::int32_t node, const THandle& handle) {
    TShard& shard = ShardOf(node);
    std::lock_guard lock(shard.Mutex);
    if (shard.Cache.contains(node))
        return;
    shard.Lru.push_front(node);
    shard.Cache.emplace(node, std::pair{handle, shard.Lru.begin()});
    while (shard.Cache.size() > FMaxPerShard) {
        shard.Cache.erase(shard.Lru.back()); // a thread still using it keeps it open until done
        shard.Lru.pop_back();
    }
}

void TFolderHandles::DropCached() {
    for (TShard& shard : FShards) {
        std::lock_guard lock(shard.Mutex);
        shard.Cache.clear();
        shard.Lru.clear();
    }
}

// Opens the missing steps from the nearest cached ancestor (or the root) down to the node.
TFolderHandles::THandle TFolderHandles::Folder(std::int32_t node, int& error) {
    if (THandle h = Cached(node))
        return h;
    std::vector<std::int32_t> chain;
    THandle base;
    for (std::int32_t n = node; n >= 0; n = FState.Folders[static_cast<std::size_t>(n)].Parent) {
        if (n != node && (base = Cached(n)))
            break;
        chain.push_back(n);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TFolderNode& f = FState.Folders[static_cast<std::size_t>(*it)];
        TUniqueFd fd;
        if (base) {
            fd = OpenFolderStep(base->get(), f.Name, true, &f.Id, error);
        } else {
            // A root: opened by its path as the walk opened it; its identity is checked.
            fd = TUniqueFd(
                ::open(f.Name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (f.FollowLinks ? 0 : O_NOFOLLOW)));
            error = fd.valid() ? 0 : errno;
            TFileId id;
            if (fd.valid() && (!IdentityOf(fd.get(), id) || id != f.Id)) {
                error = ChangedError;
                fd.reset();
            }
        }
        if (!fd.valid())
            return {};
        base = std::make_shared<TUniqueFd>(std::move(fd));
        Cache(*it, base);
    }
    return base;
}

TFolderHandles::TResult TFolderHandles::Open(TContentFile& file, const TFileKey& key, int& error) {
    error = 0;
    const std::int32_t node = FState.FolderOf(key.PathInd);
    const QByteArray name = EncodeFileName(*key.Name);
    for (int attempt = 0;; ++attempt) {
        bool opened = false;
        if (node < 0) {
            // A record without a recorded folder (a loaded list): its path, no link at its end.
            opened = file.Open(FState.PathTable[static_cast<std::size_t>(key.PathInd)] + *key.Name);
            error = opened ? 0 : file.Error();
        } else if (const THandle folder = Folder(node, error)) {
            opened = file.OpenAt(folder->get(), name);
            error = opened ? 0 : file.Error();
        }
        if (opened) {
            if (key.Inode != 0 && (file.Inode() != key.Inode || file.Size() != key.Size)) {
                file.Close();
                return TResult::Changed;
            }
            return TResult::Opened;
        }
        if (IsDescriptorShortage(error) && attempt < ShortageAttempts) {
            DropCached();
            WaitForDescriptors(attempt);
            continue;
        }
        return MeansChanged(error) ? TResult::Changed : TResult::Failed;
    }
}

} // namespace kestrix
