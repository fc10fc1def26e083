#include "compare/bytecompare.h"

#include "compare/contentfile.h"

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <vector>

// Design note. Every pass reads the next slice of each file still in play into its own part of
// the buffer, then numbers the subgroups afresh: an entry is compared only with later entries
// that were in its subgroup in the previous pass, so subgroups only ever split, and the number of
// a subgroup is given in the order of its first entry. An entry that matched nothing is dropped
// and never read again. The pass that reads nothing at the end confirms the last subgroups.
// Files stay open from pass to pass; for very large subgroups they are reopened each pass so
// that a comparison never runs out of file handles.

namespace kestrix {

namespace {

// Files kept open across passes: at most 200, and few enough that the comparisons of several
// threads together stay well inside the descriptor limit.
std::size_t MaxOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 200;
    return std::min<std::size_t>(200, static_cast<std::size_t>(limit.rlim_cur) / 16);
}
constexpr std::int32_t Dropped = -1;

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

} // namespace

void CompareFilesByteByByte(TFileCompareArr& files, char* buffer, std::size_t bufferSize,
                            const std::atomic<bool>& stop, const std::function<void()>& afterPass,
                            const TOpenEntry& openEntry) {
    const std::size_t m = files.size();
    if (m == 0)
        return;
    const std::size_t s = bufferSize / m;
    const bool keepOpen = m <= MaxOpenFiles();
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
        next = 1;
        for (std::size_t k = 0; k < m; ++k) {
            TCheck& ck = check[k];
            if (ck.PrevCrc32 < 0 || ck.Crc32 != 0)
                continue;
            for (std::size_t b = k + 1; b < m; ++b) {
                TCheck& cb = check[b];
                if (cb.PrevCrc32 != ck.PrevCrc32 || cb.Crc32 == Dropped || cb.Count != ck.Count)
                    continue;
                if (std::memcmp(slice(k), slice(b), static_cast<std::size_t>(ck.Count)) != 0)
                    continue;
                if (ck.Crc32 == 0)
                    ck.Crc32 = next++;
                cb.Crc32 = ck.Crc32;
            }
        }
        for (TCheck& c : check)
            if (c.PrevCrc32 >= 0 && c.Crc32 == 0)
                c.Crc32 = Dropped;
        if (afterPass)
            afterPass();
    } while (!stop.load(std::memory_order_relaxed) && next > 1 && r != 0);
    for (std::size_t i = 0; i < m; ++i)
        files[i].Crc32 = check[i].Crc32 < 0 ? 0u : static_cast<std::uint32_t>(check[i].Crc32);
}

} // namespace kestrix
