/*
 * Remembers per-file digests, plus either music tags or picture fingerprints, in a TChecksumDb
 * between searches. Each entry is keyed by file system id, inode, size, modification time and
 * change time. A stored entry is returned only when all five fields still match. Learn* calls
 * queue entries (skipping racy ones), and Recall/RecallMany record which old entries were used.
 * Both queues are written in batches by Flush and once more by Finish, which may also prune. Any
 * TCacheError ends in Drop, which releases FDb; KeyOf then returns nothing, so every later call
 * does nothing for the rest of the run.
 */
#include "core/cache/checksumcache.h"

#include <algorithm>
#include <ctime>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QStandardPaths>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

// Wall-clock time, so it can be compared with file modification and change times. It is taken
// once, at construction, as FStartNs.
std::int64_t NowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * NsPerSecond + t.tv_nsec;
}

// The tags column holds what was read of a file by its kind, told apart by the first byte: music
// tags, or a picture's size and fingerprints. A new way to fingerprint takes a new number, so that
// fingerprints of the old way are read again rather than compared with new ones.
constexpr std::uint8_t TagsFormat = 1;
constexpr std::uint8_t PictureFormat = 2;

QByteArray EncodeTags(const TAudioInfo& t) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The stream version is pinned so the byte layout stays the same whichever Qt version wrote
    // it.
    s.setVersion(QDataStream::Qt_6_0);
    s << TagsFormat << t.Duration << t.Track << t.BitRate << t.Title << t.Album << t.Artist << t.Genre
      << t.Year;
    return out;
}

std::optional<TAudioInfo> DecodeTags(const QByteArray& bytes) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    std::uint8_t format = 0;
    TAudioInfo t;
    s >> format >> t.Duration >> t.Track >> t.BitRate >> t.Title >> t.Album >> t.Artist >> t.Genre >> t.Year;
    // Rejects a different format byte, a stream that ran short, and trailing bytes alike.
    if (format != TagsFormat || s.status() != QDataStream::Ok || !s.atEnd())
        return std::nullopt;
    return t;
}

QByteArray EncodePicture(const TPictureInfo& p) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // Hashes are written as explicit 64-bit values so the layout does not depend on the field
    // types.
    s << PictureFormat << p.Width << p.Height << quint64{p.DctHash} << quint64{p.GradientHash};
    return out;
}

std::optional<TPictureInfo> DecodePicture(const QByteArray& bytes) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    std::uint8_t format = 0;
    TPictureInfo p;
    quint64 dct = 0;
    quint64 gradient = 0;
    s >> format >> p.Width >> p.Height >> dct >> gradient;
    // A stored picture always has a positive size, so zero or negative dimensions mean the bytes
    // are not a valid entry.
    if (format != PictureFormat || s.status() != QDataStream::Ok || !s.atEnd() || p.Width <= 0 ||
        p.Height <= 0)
        return std::nullopt;
    // Only pictures that were read get stored (see LearnPicture), so a decoded entry stands for a
    // read picture.
    p.Read = true;
    p.DctHash = dct;
    p.GradientHash = gradient;
    return p;
}

} // namespace

QString DefaultChecksumCachePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           u"/kestrix/checksums.db"_s;
}

TChecksumCache::TChecksumCache(const ScanState& state, TChecksumCacheOptions options)
    : FState(state), FOptions(std::move(options)), FStartNs(NowNs()), FToday(TodayNumber()) {
    FPath = FOptions.Path.isEmpty() ? DefaultChecksumCachePath() : FOptions.Path;
    if (!FOptions.FileSystemType.isEmpty())
        FFileSystems.OverrideType(FOptions.FileSystemType);
    // A database that cannot be opened is handled like one that fails later: the search runs
    // without a cache and a note is added.
    try {
        FDb = std::make_unique<TChecksumDb>(FPath);
    } catch (const TCacheError& e) {
        Drop(e);
    }
}

TChecksumCache::~TChecksumCache() = default;

void TChecksumCache::SetAside() {
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    const QString aside = FPath + u".damaged-"_s + stamp;
    // The log and the shared-memory index go with it: left behind, a new database would take them
    // for its own.
    bool moved = QFile::rename(FPath, aside);
    // The main file and its -wal and -shm companions are renamed together. A companion that cannot
    // be renamed is removed instead, and `moved` stays true only if all of them went.
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
        if (QFile::exists(FPath + suffix) && !QFile::rename(FPath + suffix, aside + suffix))
            moved = moved && QFile::remove(FPath + suffix);
    FNotes << (moved
                   ? u"The checksum cache was damaged; it was set aside as \"%1\" and a new one is started."_s
                         .arg(aside)
                   : u"The checksum cache \"%1\" is damaged and cannot be set aside."_s.arg(FPath));
}

void TChecksumCache::Drop(const TCacheError& error) {
    // Pending writes and touches belonged to the dropped database and are discarded with it.
    FDb.reset();
    FLearnt = {};
    FUsed = {};
    const QString why = QString::fromStdString(error.what());
    switch (error.Kind) {
    case TCacheError::TKind::Damaged:
        FNotes << u"The checksum cache could not be used (%1); the search went on without it."_s.arg(why);
        SetAside();
        break;
    case TCacheError::TKind::Locked:
        // Another program holds it: setting it aside would pull it away under that program.
        FNotes << u"The checksum cache is in use by another search for too long (%1); the search went on "
                  u"without it."_s.arg(why);
        break;
    case TCacheError::TKind::Failed:
        FNotes << u"The checksum cache could not be used (%1); the search went on without it."_s.arg(why);
        break;
    }
}

const TChecksumCache::TFileSystem& TChecksumCache::FileSystemOf(std::uint64_t device) {
    // The result is remembered per device, including devices that cannot be cached, so each
    // device's file system is looked up once.
    const auto known = FDevices.find(device);
    if (known != FDevices.end())
        return known->second;
    TFileSystem fs;
    // A file system without nanosecond times is cached only when AnyFileSystem allows it, and then
    // with at least the untrusted racy window.
    if (const auto info = FFileSystems.Find(device);
        info && (info->NanosecondTimes || FOptions.AnyFileSystem)) {
        fs.Id = FDb->FileSystemId(info->Identity);
        fs.RacyWindowNs = info->NanosecondTimes ? FOptions.RacyWindowNs
                                                : std::max(FOptions.RacyWindowNs, RacyWindowUntrustedNs);
    }
    return FDevices.emplace(device, fs).first->second;
}

std::optional<TCacheKey> TChecksumCache::KeyOf(const TFileInfoType& file, std::size_t walkIndex) {
    // Inode 0, a missing modification time, or no recorded change time for this walk index leave
    // the file uncached. A missing FDb after Drop also ends here.
    if (!FDb || file.Inode == 0 || file.MTimeNs == TFileInfoType::NoMTime || walkIndex >= FChangeTimes.size())
        return std::nullopt;
    const std::int64_t ctime = FChangeTimes[walkIndex];
    // A change time of whole seconds comes from a file system (or an inode format) that keeps no
    // more: two writes within one second would look alike.
    if (ctime % NsPerSecond == 0)
        return std::nullopt;
    const TFileSystem& fs = FileSystemOf(FState.FileIdOf(file).Dev);
    // A negative id marks a device whose file system is not cached.
    if (fs.Id < 0)
        return std::nullopt;
    return TCacheKey{fs.Id, file.Inode, file.Size, file.MTimeNs, ctime};
}

bool TChecksumCache::Racy(const TCacheKey& key) const {
    const auto it = std::find_if(FDevices.begin(), FDevices.end(),
                                 [&](const auto& d) { return d.second.Id == key.FileSystem; });
    const std::int64_t window = it != FDevices.end() ? it->second.RacyWindowNs : RacyWindowUntrustedNs;
    // An entry is racy when the file changed within the window before the search began. For
    // example, with a start of 100 s and a 2 s window, a change at 98.5 s is racy and one at 97 s
    // is not. Such a file could change again without its times changing.
    return std::max(key.MTimeNs, key.CTimeNs) > FStartNs - window;
}

void TChecksumCache::Used(const TCacheEntry& entry) {
    // Only entries not yet marked for today are queued, so Touch rewrites only stale days.
    if (entry.SeenDay < FToday)
        FUsed.push_back(entry.Key);
}

std::optional<TCacheEntry> TChecksumCache::Lookup(const TCacheKey& key) {
    std::optional<TCacheEntry> e = FDb->Find(key.FileSystem, key.Inode);
    // The row is found by file system and inode alone. Any other difference in the key, such as a
    // changed file or a reused inode, counts as a miss.
    if (!e || !(e->Key == key))
        return std::nullopt;
    Used(*e);
    if (FUsed.size() >= FlushEvery)
        Flush();
    return e;
}

TFileMemory::TKnown TChecksumCache::KnownOf(const TCacheEntry& e) {
    TKnown known{e.FirstBlock, e.WholeFile, std::nullopt, std::nullopt};
    if (e.Tags.isEmpty())
        return known;
    // The first byte chooses the decoder, as EncodeTags and EncodePicture wrote it. An entry that
    // cannot be decoded raises Damaged, which leads to the database being set aside.
    if (static_cast<std::uint8_t>(e.Tags.front()) == PictureFormat) {
        known.Picture = DecodePicture(e.Tags);
        if (!known.Picture)
            throw TCacheError(TCacheError::TKind::Damaged, "an entry holds a picture that cannot be read");
        return known;
    }
    known.Tags = DecodeTags(e.Tags);
    if (!known.Tags)
        throw TCacheError(TCacheError::TKind::Damaged, "an entry holds tags that cannot be read");
    return known;
}

bool TChecksumCache::KnowsFirstBlock(std::size_t walkIndex, const TFileInfoType& file) {
    // Does a full Recall, so the entry also counts as used.
    return Recall(file, walkIndex).FirstBlock.has_value();
}

TFileMemory::TKnown TChecksumCache::Recall(const TFileInfoType& file, std::size_t walkIndex) {
    // Refresh returns nothing, so everything is computed again, while Learn* calls still store the
    // results.
    if (FOptions.Refresh)
        return {};
    try {
        const std::optional<TCacheKey> key = KeyOf(file, walkIndex);
        if (!key)
            return {};
        const std::optional<TCacheEntry> e = Lookup(*key);
        return e ? KnownOf(*e) : TKnown{};
    } catch (const TCacheError& error) {
        Drop(error);
        return {};
    }
}

// The files are looked up by file system in inode order: one pass over the database's rows.
void TChecksumCache::RecallMany(const std::vector<TAsk>& asks,
                                const std::function<void(std::size_t, const TKnown&)>& known) {
    if (FOptions.Refresh)
        return;
    struct TWanted {
        std::int64_t FileSystem;
        std::uint64_t Inode;
        std::size_t Ask;
    };
    try {
        std::vector<TWanted> wanted;
        wanted.reserve(asks.size());
        for (std::size_t i = 0; i < asks.size(); ++i)
            if (const std::optional<TCacheKey> key = KeyOf(*asks[i].File, asks[i].WalkIndex))
                wanted.push_back({key->FileSystem, key->Inode, i});
        // Sorting by file system, then by TChecksumDb::InodeOrder, puts each file system's asks in
        // one run that FindMany reads in a single pass.
        std::sort(wanted.begin(), wanted.end(), [](const TWanted& a, const TWanted& b) {
            return a.FileSystem != b.FileSystem ? a.FileSystem < b.FileSystem
                                                : TChecksumDb::InodeOrder(a.Inode, b.Inode);
        });
        std::vector<std::uint64_t> inodes;
        for (std::size_t from = 0; from < wanted.size();) {
            std::size_t to = from;
            inodes.clear();
            for (; to < wanted.size() && wanted[to].FileSystem == wanted[from].FileSystem; ++to)
                inodes.push_back(wanted[to].Inode);
            // The callback's k indexes this run's inodes, so the ask is found at wanted[from + k].
            // The full key is rebuilt to compare more than the inode.
            FDb->FindMany(wanted[from].FileSystem, inodes, [&](std::size_t k, TCacheEntry&& e) {
                const TAsk& ask = asks[wanted[from + k].Ask];
                if (const std::optional<TCacheKey> key = KeyOf(*ask.File, ask.WalkIndex);
                    key && e.Key == *key) {
                    Used(e);
                    known(wanted[from + k].Ask, KnownOf(e));
                }
            });
            from = to;
        }
        // Flushes once after the whole batch rather than per entry.
        if (FUsed.size() >= FlushEvery)
            Flush();
    } catch (const TCacheError& error) {
        Drop(error);
    }
}

void TChecksumCache::Learnt(TCacheEntry entry) {
    // Racy entries are not stored, because a later change within the same timestamp could go
    // unseen.
    if (Racy(entry.Key))
        return;
    FLearnt.push_back(std::move(entry));
    if (FLearnt.size() >= FlushEvery)
        Flush();
}

void TChecksumCache::Flush() {
    // Each list is cleared only after its write succeeds. If a write throws, the lists are left
    // for Drop to discard.
    FDb->Write(FLearnt, FToday);
    FLearnt.clear();
    FDb->Touch(FUsed, FToday);
    FUsed.clear();
}

void TChecksumCache::Learn(const TFileInfoType& file, std::size_t walkIndex, const TFileDigest* firstBlock,
                           const TFileDigest* wholeFile) {
    try {
        const std::optional<TCacheKey> key = KeyOf(file, walkIndex);
        if (!key)
            return;
        TCacheEntry e;
        e.Key = *key;
        // A null pointer leaves that digest absent from the entry.
        if (firstBlock != nullptr)
            e.FirstBlock = *firstBlock;
        if (wholeFile != nullptr)
            e.WholeFile = *wholeFile;
        Learnt(std::move(e));
    } catch (const TCacheError& error) {
        Drop(error);
    }
}

void TChecksumCache::LearnTags(const TFileInfoType& file, std::size_t walkIndex, const TAudioInfo& tags) {
    // A file the tag reader could not read leaves no tags; it may be readable next time.
    if (tags == TAudioInfo{})
        return;
    // Encoding is deferred so that nothing is built for a file that gets no key.
    LearnTagsColumn(file, walkIndex, [&] { return EncodeTags(tags); });
}

void TChecksumCache::LearnPicture(const TFileInfoType& file, std::size_t walkIndex,
                                  const TPictureInfo& picture) {
    if (!picture.Read)
        return;
    LearnTagsColumn(file, walkIndex, [&] { return EncodePicture(picture); });
}

void TChecksumCache::LearnTagsColumn(const TFileInfoType& file, std::size_t walkIndex,
                                     const std::function<QByteArray()>& encoded) {
    try {
        const std::optional<TCacheKey> key = KeyOf(file, walkIndex);
        if (!key)
            return;
        TCacheEntry e;
        e.Key = *key;
        e.Tags = encoded();
        Learnt(std::move(e));
    } catch (const TCacheError& error) {
        Drop(error);
    }
}

void TChecksumCache::Finish() {
    if (!FDb)
        return;
    try {
        Flush();
        // MaxSizeMB is raised to at least 1 and turned into bytes. For example, 64 gives 67108864.
        const std::int64_t maxBytes = std::int64_t{std::max(1, FOptions.MaxSizeMB)} << 20;
        if (FDb->PruneDue(FToday, maxBytes))
            FDb->Prune(FToday, FOptions.MaxAgeDays, maxBytes);
    } catch (const TCacheError& error) {
        Drop(error);
    }
    FLearnt = {};
    FUsed = {};
    // Releasing FDb closes the database. Afterwards KeyOf returns nothing, so later calls do
    // nothing.
    FDb.reset();
}

} // namespace kestrix
