#pragma once

#include "core/cache/checksumdb.h"
#include "core/cache/filesystems.h"
#include "core/compare/filememory.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace kestrix {

struct TChecksumCacheOptions {
    QString Path;               // the database; empty: DefaultChecksumCachePath()
    bool Refresh = false;       // nothing is taken from the cache, everything read is written to it
    bool AnyFileSystem = false; // also file systems whose change times are not to be trusted
    int MaxAgeDays = 90;        // entries unused for longer are removed; 0: kept however old
    int MaxSizeMB = 256;
    // A file whose times lie within this of the search's start may change again unseen, its times
    // staying the same: what is read of it is not kept. Beyond the timestamp granularity of the
    // trusted file systems (a clock tick); the others get RacyWindowUntrustedNs.
    std::int64_t RacyWindowNs = 100'000'000;
    QString FileSystemType; // a test seam: every file system counts as of this type
};

inline constexpr std::int64_t RacyWindowUntrustedNs = 3'000'000'000;

// $XDG_CACHE_HOME/kestrix/checksums.db
QString DefaultChecksumCachePath();

// The checksum cache as one search uses it: what earlier searches read of files whose identity
// (file system, inode, size, modification and change time) is the one the walk just saw. Whatever
// goes wrong with the database (it cannot be opened, stays locked, is damaged) ends its use for
// the search with a note; a damaged one is set aside (renamed) so that the next search starts a new
// one. The search goes on as without it. All calls come from the search's thread.
class TChecksumCache final : public TFileMemory {
public:
    TChecksumCache(const ScanState& state, TChecksumCacheOptions options);
    ~TChecksumCache() override;

    bool Usable() const { return FDb != nullptr; }
    // Filled by the walk: the change time of each found file, by its index.
    std::vector<std::int64_t>& ChangeTimes() { return FChangeTimes; }
    // Whether the first block of the file is known (for the reads during the walk).
    bool KnowsFirstBlock(std::size_t walkIndex, const TFileInfoType& file);

    TKnown Recall(const TFileInfoType& file, std::size_t walkIndex) override;
    void RecallMany(const std::vector<TAsk>& asks,
                    const std::function<void(std::size_t, const TKnown&)>& known) override;
    void Learn(const TFileInfoType& file, std::size_t walkIndex, const TFileDigest* firstBlock,
               const TFileDigest* wholeFile) override;
    void LearnTags(const TFileInfoType& file, std::size_t walkIndex, const TAudioInfo& tags) override;
    void LearnPicture(const TFileInfoType& file, std::size_t walkIndex, const TPictureInfo& picture) override;
    void CountAnswered(std::int64_t files) override { FAnswered += files; }

    // Writes what was learnt and keeps the database within its bounds; the cache is closed then.
    void Finish();
    std::int64_t Answered() const { return FAnswered; }
    // What went wrong, for the log and the summary.
    const QStringList& Notes() const { return FNotes; }

private:
    struct TFileSystem {
        std::int64_t Id = -1; // -1: not trusted
        std::int64_t RacyWindowNs = 0;
    };
    // The key of the file as the walk saw it; nothing when the file is not to be cached.
    std::optional<TCacheKey> KeyOf(const TFileInfoType& file, std::size_t walkIndex);
    const TFileSystem& FileSystemOf(std::uint64_t device);
    // The stored entry when its key is the file's.
    std::optional<TCacheEntry> Lookup(const TCacheKey& key);
    // What an entry of the file's key says.
    static TKnown KnownOf(const TCacheEntry& entry);
    void Used(const TCacheEntry& entry);
    // Whether the file's times are too close to the search's start to trust them later.
    bool Racy(const TCacheKey& key) const;
    void Learnt(TCacheEntry entry);
    // Music tags and picture fingerprints share the tags column; encoded only for a file kept.
    void LearnTagsColumn(const TFileInfoType& file, std::size_t walkIndex,
                         const std::function<QByteArray()>& encoded);
    // Writes what was learnt and marks what was used so far.
    void Flush();
    // Ends the use of the database after a failure.
    void Drop(const TCacheError& error);
    void SetAside();

    const ScanState& FState;
    TChecksumCacheOptions FOptions;
    QString FPath;
    std::unique_ptr<TChecksumDb> FDb;
    TFileSystemTable FFileSystems;
    std::unordered_map<std::uint64_t, TFileSystem> FDevices;
    std::vector<std::int64_t> FChangeTimes;
    std::int64_t FStartNs = 0;
    std::int32_t FToday = 0;
    // Held until there are FlushEvery of them, so that a large search needs little memory for them.
    static constexpr std::size_t FlushEvery = TChecksumDb::RowsPerTransaction;
    std::vector<TCacheEntry> FLearnt;
    std::vector<TCacheKey> FUsed; // entries used and last used before today
    std::int64_t FAnswered = 0;
    QStringList FNotes;
};

} // namespace kestrix
