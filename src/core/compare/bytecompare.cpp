#include "core/compare/bytecompare.h"

#include "core/compare/contentfile.h"
#include "core/platform/descriptorlimit.h"

#include <algorithm>
#include <cstring>
#include <isa-l/crc64.h>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

// Design note. Every pass reads the next slice of each file still in play into its own part of
// the buffer, then numbers the subgroups afresh: an entry is compared only with entries that were
// in its subgroup in the previous pass and whose slice has the same hash, so subgroups only ever
// split, a pass costs linear rather than quadratic time, and the number of a subgroup is given in
// the order of its first entry. An entry that matched nothing is dropped
// and never read again. The pass that reads nothing at the end confirms the last subgroups.
// Files stay open from pass to pass; for very large subgroups they are reopened each pass so
// that a comparison never runs out of file handles.

namespace kestrix {

namespace {} // namespace

// At most 200, and few enough that the comparisons of several threads together stay well inside
// the descriptor limit.
std::size_t ByteCompareKeepOpenLimit() {
    return std::min<std::size_t>(200, DescriptorLimit(SIZE_MAX) / 16);
}

namespace {
constexpr std::int32_t Dropped = -1;

// Only sorts slices into buckets: equal bytes are always proven by comparing them (or, for the
// hashed stages, by the lock step over each class), so a collision costs time, never a wrong
// group. A CRC-64 by carry-less multiplication runs at several times the strong hash's speed.
std::uint64_t SliceHash(const char* data, std::ptrdiff_t count) {
    return crc64_ecma_refl(0, reinterpret_cast<const unsigned char*>(data),
                           static_cast<std::uint64_t>(count));
}

struct TCheck {
    std::int32_t Crc32 = 0;     // subgroup in this pass; 0 none yet; -1 dropped
    std::int32_t PrevCrc32 = 0; // subgroup in the previous pass
    TContentFile File;
    std::int64_t Offset = 0;  // bytes consumed, for reopening
    std::ptrdiff_t Count = 0; // bytes read in this pass
};

bool ReadSlice(TCheck& c, const TFileCompare& entry, const std::function<bool(TCheck&)>& open, char* slice,
               std::size_t size, bool keepOpen) {
    if (!c.File.IsOpen() && (!open(c) || !c.File.Seek(c.Offset)))
        return false;
    c.Count = c.File.Read(slice, size);
    if (c.Count < 0)
        return false;
    BlankRanges(slice, static_cast<std::size_t>(c.Count), c.Offset, entry.EXIFInfo);
    c.Offset += c.Count;
    if (!keepOpen)
        c.File.Close();
    return true;
}

// Numbers the subgroups of one pass: entries still in play whose slices hold the same bytes and
// that were in one subgroup in the previous pass. Entries are bucketed by a hash of their slice,
// so each is compared with the first of its bucket only rather than with every later entry;
// the numbers come out as the pairwise comparison gives them, in the order of each subgroup's
// first entry. Returns the next free number (1 when nothing matched).
template <class Slice> std::int32_t NumberSubgroups(std::vector<TCheck>& check, const Slice& slice) {
    struct TKey {
        std::int32_t Prev;
        std::ptrdiff_t Count;
        std::uint64_t Hash;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const noexcept {
            return static_cast<std::size_t>(k.Hash ^ (static_cast<std::uint64_t>(k.Prev) << 32) ^
                                            static_cast<std::uint64_t>(k.Count));
        }
    };
    std::unordered_map<TKey, std::vector<std::size_t>, TKeyHash> buckets;
    for (std::size_t i = 0; i < check.size(); ++i) {
        const TCheck& c = check[i];
        if (c.PrevCrc32 < 0 || c.Crc32 != 0)
            continue; // out of play, or its read failed in this pass
        buckets[{c.PrevCrc32, c.Count, SliceHash(slice(i), c.Count)}].push_back(i);
    }
    // Each bucket splits into classes of equal bytes (one class but for a hash collision); a class
    // of two or more is a subgroup, known by its first entry.
    std::vector<std::vector<std::size_t>> subgroups;
    for (auto& [key, members] : buckets) {
        while (members.size() > 1) {
            std::vector<std::size_t> same{members.front()}, rest;
            for (std::size_t j = 1; j < members.size(); ++j) {
                const bool equal = std::memcmp(slice(members.front()), slice(members[j]),
                                               static_cast<std::size_t>(key.Count)) == 0;
                (equal ? same : rest).push_back(members[j]);
            }
            if (same.size() > 1)
                subgroups.push_back(std::move(same));
            members = std::move(rest);
        }
    }
    std::sort(subgroups.begin(), subgroups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    std::int32_t next = 1;
    for (const std::vector<std::size_t>& g : subgroups) {
        for (const std::size_t i : g)
            check[i].Crc32 = next;
        ++next;
    }
    return next;
}

void LockStep(TFileCompareArr& files, char* buffer, std::size_t bufferSize, const std::atomic<bool>& stop,
              const std::function<void()>& afterPass, const TOpenEntry& openEntry) {
    const std::size_t m = files.size();
    if (m == 0)
        return;
    const std::size_t s = bufferSize / m;
    const bool keepOpen = m <= ByteCompareKeepOpenLimit();
    std::vector<TCheck> check(m);
    const std::function<bool(TCheck&)> open = [&](TCheck& c) {
        const auto i = static_cast<std::size_t>(&c - check.data());
        return openEntry ? openEntry(c.File, i) : c.File.Open(files[i].FileName);
    };
    for (std::size_t i = 0; i < m; ++i) {
        if (!open(check[i]))
            check[i].Crc32 = check[i].PrevCrc32 = Dropped;
        else if (!keepOpen)
            check[i].File.Close();
    }
    const auto slice = [&](std::size_t i) {
        return buffer + i * s;
    };
    std::int32_t next = 1;
    std::ptrdiff_t r = 0;
    do {
        r = 0;
        for (std::size_t i = 0; i < m; ++i) {
            TCheck& c = check[i];
            c.PrevCrc32 = c.Crc32;
            if (c.PrevCrc32 >= 0) {
                c.Crc32 = 0;
                if (ReadSlice(c, files[i], open, slice(i), s, keepOpen))
                    r = std::max(r, c.Count);
                else
                    c.Crc32 = Dropped; // a failed read ends this file's part
            } else {
                c.File.Close();
            }
        }
        next = NumberSubgroups(check, [&](std::size_t i) { return slice(i); });
        for (TCheck& c : check)
            if (c.PrevCrc32 >= 0 && c.Crc32 == 0)
                c.Crc32 = Dropped;
        if (afterPass)
            afterPass();
    } while (!stop.load(std::memory_order_relaxed) && next > 1 && r != 0);
    for (std::size_t i = 0; i < m; ++i)
        files[i].Crc32 = check[i].Crc32 < 0 ? 0u : static_cast<std::uint32_t>(check[i].Crc32);
}

constexpr std::size_t FirstStageBytes = 16384;
constexpr std::size_t MaxStageBytes = 1 << 20;
constexpr std::size_t MaxStageThreads = 4;

// Narrows many files that cannot stay open: stage by stage each file still in play is opened
// once, its next range (16 KiB, then four times as much up to 1 MiB) read and hashed, and the files are
// split by (class, hash); a file alone in its class drops out. Reads every byte once, like the
// lock step, but opens each file once per stage rather than once per slice. Returns each file's
// class (-1: matches no other), or nothing after a stop.
std::optional<std::vector<std::int64_t>> HashStages(TFileCompareArr& files, char* buffer,
                                                    std::size_t bufferSize, const std::atomic<bool>& stop,
                                                    const std::function<void()>& afterPass,
                                                    const TOpenEntry& openEntry) {
    const std::size_t m = files.size();
    std::vector<std::int64_t> cls(m, 0);
    std::int64_t offset = 0;
    std::size_t len = std::min(FirstStageBytes, bufferSize);
    for (bool more = true; more;) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        more = false;
        struct TKey {
            std::int64_t Class;
            std::ptrdiff_t Count;
            std::uint64_t Hash;
            bool operator<(const TKey& o) const {
                return std::tie(Class, Count, Hash) < std::tie(o.Class, o.Count, o.Hash);
            }
        };
        // Files are read by a few threads at once, each through its own part of the buffer.
        std::vector<std::optional<TKey>> keys(m);
        std::atomic<std::size_t> cursor{0};
        std::atomic<bool> full{false};
        const auto work = [&](char* scratch) {
            for (std::size_t i = cursor++; i < m; i = cursor++) {
                if (cls[i] < 0)
                    continue;
                TContentFile f;
                const bool opened = openEntry ? openEntry(f, i) : f.Open(files[i].FileName);
                const std::ptrdiff_t n = opened && f.Seek(offset) ? f.Read(scratch, len) : -1;
                if (n < 0)
                    continue;
                BlankRanges(scratch, static_cast<std::size_t>(n), offset, files[i].EXIFInfo);
                if (static_cast<std::size_t>(n) == len)
                    full.store(true, std::memory_order_relaxed);
                keys[i] = TKey{cls[i], n, SliceHash(scratch, n)};
            }
        };
        const std::size_t threads = std::clamp<std::size_t>(
            std::min<std::size_t>(bufferSize / len, std::thread::hardware_concurrency()), 1, MaxStageThreads);
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work, buffer + t * len);
        work(buffer);
        for (std::thread& h : helpers)
            h.join();
        more = full.load();
        std::map<TKey, std::vector<std::size_t>> split;
        for (std::size_t i = 0; i < m; ++i) {
            if (cls[i] < 0)
                continue;
            if (keys[i])
                split[*keys[i]].push_back(i);
            else
                cls[i] = -1; // could not be read
        }
        std::int64_t next = 0;
        bool pairs = false;
        for (const auto& [key, members] : split) {
            const std::int64_t c = members.size() > 1 ? next++ : -1;
            pairs = pairs || c >= 0;
            for (const std::size_t i : members)
                cls[i] = c;
        }
        more = more && pairs;
        offset += static_cast<std::int64_t>(len);
        len = std::min({len * 4, MaxStageBytes, bufferSize});
        if (afterPass)
            afterPass();
    }
    return cls;
}

} // namespace

// Runs that cannot stay open are first narrowed by hashes of what was read; each class of files
// that hashed alike to the end is then compared byte by byte in lock step, which settles the
// subgroups (a hash collision only splits a class). Subgroups are numbered in the order of their
// first entry, as the lock step over the whole run numbers them.
void CompareFilesByteByByte(TFileCompareArr& files, char* buffer, std::size_t bufferSize,
                            const std::atomic<bool>& stop, const std::function<void()>& afterPass,
                            const TOpenEntry& openEntry) {
    const std::size_t m = files.size();
    if (m <= ByteCompareKeepOpenLimit() || bufferSize < FirstStageBytes) {
        LockStep(files, buffer, bufferSize, stop, afterPass, openEntry);
        return;
    }
    const auto cls = HashStages(files, buffer, bufferSize, stop, afterPass, openEntry);
    if (!cls)
        return;
    std::map<std::int64_t, std::vector<std::size_t>> classes; // members in entry order
    for (std::size_t i = 0; i < m; ++i)
        if ((*cls)[i] >= 0)
            classes[(*cls)[i]].push_back(i);
    std::vector<std::vector<std::size_t>> subgroups;
    for (const auto& [c, members] : classes) {
        TFileCompareArr sub;
        for (const std::size_t i : members)
            sub.push_back(files[i]);
        const TOpenEntry subOpen = [&](TContentFile& f, std::size_t j) {
            return openEntry ? openEntry(f, members[j]) : f.Open(sub[j].FileName);
        };
        LockStep(sub, buffer, bufferSize, stop, afterPass, subOpen); // a class is smaller than the run
        if (stop.load(std::memory_order_relaxed))
            return;
        std::map<std::uint32_t, std::vector<std::size_t>> found;
        for (std::size_t j = 0; j < sub.size(); ++j)
            if (sub[j].Crc32 != 0)
                found[sub[j].Crc32].push_back(members[j]);
        for (auto& [number, group] : found)
            subgroups.push_back(std::move(group));
    }
    std::sort(subgroups.begin(), subgroups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    for (TFileCompare& f : files)
        f.Crc32 = 0;
    std::uint32_t next = 1;
    for (const std::vector<std::size_t>& g : subgroups) {
        for (const std::size_t i : g)
            files[i].Crc32 = next;
        ++next;
    }
}

} // namespace kestrix
