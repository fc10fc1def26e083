#include "core/compare/contentcompare.h"

#include "core/compare/bytecompare.h"
#include "core/compare/comparepool.h"
#include "core/compare/contentplan.h"
#include "core/compare/earlyreads.h"
#include "core/compare/exiflocation.h"
#include "core/compare/folderhandles.h"
#include "core/compare/groupemitter.h"
#include "core/compare/runsort.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

// Design note. The runs of equal size are handled strictly in list order by the calling thread:
// it marks candidates, sorts, numbers and emits. The reading is done by a pool of threads that
// work ahead: first the first-block checksums (files above one block) and whole-file checksums
// (smaller files, CRC32 mode) of every run in list order, then, as the calling thread reaches a
// run, the reads that depend on the run's first blocks (the rest of each candidate, or the byte
// comparison of the candidates). Up to MaxPendingRuns runs wait in order for those reads, so
// several runs are read at once while groups still come out in the order, with the numbers, of
// the one-threaded algorithm. With one thread the calling thread does all reads itself, in the
// order of that algorithm. A whole-file checksum goes on from the first block rather than
// reading it again, and carries an XXH3-128 hash: files of one CRC-32 whose strong hashes differ
// are split apart.

namespace kestrix {

namespace {

constexpr std::size_t InitialBufferSize = 33554432;
constexpr int BufferAttempts = 5;
constexpr std::size_t MaxSliceSize = 1 << 20;   // read per file and pass of a byte comparison
constexpr std::size_t MaxWindowSize = 4u << 20; // of the buffer that one byte comparison uses
constexpr std::size_t MaxPendingRuns = 64;
constexpr std::size_t WakeBatch = 32; // first reads beyond the next run's that are waited for

// The comparison buffer of one reading thread: 32 MiB, halved on each of up to four allocation
// failures; one byte per entry when a run has more candidates than that. Only the part that a
// comparison reads into is ever touched.
std::size_t PrepareBuffer(TWorkerKit& kit, std::size_t entries) {
    if (kit.BufferSize == 0) {
        std::size_t size = InitialBufferSize;
        for (int attempt = 1;; ++attempt, size /= 2) {
            try {
                kit.Buffer = std::make_unique_for_overwrite<char[]>(size);
                kit.BufferSize = size;
                break;
            } catch (const std::bad_alloc&) {
                if (attempt == BufferAttempts)
                    throw;
            }
        }
    }
    if (kit.BufferSize < entries) {
        kit.Buffer.reset();
        kit.Buffer = std::make_unique_for_overwrite<char[]>(entries);
        kit.BufferSize = entries;
    }
    // Files that cannot stay open are reopened for every pass: then fewer, larger passes pay.
    const std::size_t window = entries > ByteCompareKeepOpenLimit() ? kit.BufferSize : MaxWindowSize;
    return std::max(entries, std::min({kit.BufferSize, entries * MaxSliceSize, window}));
}

// A run between the reads it started and its emission.
struct TPendingRun {
    TSizeRun Run;
    std::atomic<int> Outstanding{0};
    TFileCompareArr Compare;     // byte mode
    std::vector<TFileKey> Where; // of each Compare entry
    std::atomic<bool> Stopped{false};
};

class TContentComparison {
public:
    TContentComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                       const TEarlyReads* early)
        : FEarly(early), FState(state), FFiles(state.FoundFiles), FOptions(options), FObserver(observer),
          FCrcMode(options.CompareMode == TCompareMode::cmCRC32),
          FCtx(&state.PathTable, options.CompareColumns),
          FEmitter(state, options.SourceTarget, observer, true) {}

    void Run();
    // The groups emitted so far become the result list (also after a stop). The reading threads
    // end first: after a stop some may still be reading, with keys that point into the records.
    void TakeResults() {
        FPool.reset();
        FEmitter.TakeResults();
    }

private:
    void Plan();
    void Prefetch(std::size_t item, TWorkerKit& kit);
    TFileSlot& SlotOf(const TFileInfoType& file) {
        return FSlots[static_cast<std::size_t>(file.DuplicateNum)];
    }
    TFileInfoType& At(int i) { return FFiles[static_cast<std::size_t>(i)]; }
    // The record's index in FoundFiles before any run was sorted.
    int PositionOf(std::size_t item) const {
        const auto next = std::upper_bound(FRuns.begin(), FRuns.end(), static_cast<int>(item),
                                           [](int slot, const TSizeRun& r) { return slot < r.FirstSlot; });
        const TSizeRun& run = *(next - 1); // zero-size runs take no slots; they come last
        return run.First + (static_cast<int>(item) - run.FirstSlot);
    }
    const TEXIFLocation& RangesOf(std::size_t item) {
        static const TEXIFLocation none;
        if (!FSlots[item].HasRanges)
            return none;
        std::lock_guard lock(FRangesMutex);
        return FRanges.at(item); // its node stays in place while others are added
    }
    // The prefetch items that must have finished before the run can start.
    std::size_t SlotsUpTo(const TSizeRun& run) const;
    bool FirstReadsDone(const TSizeRun& run);
    std::unique_ptr<TPendingRun> StartRun(const TSizeRun& run);
    void MarkEqualTails(int first, int last);
    void StartRestReads(TPendingRun& p);
    void StartByteComparison(TPendingRun& p);
    void FinishRun(TPendingRun& p);
    void EmitStretch(int first, int last);
    void ShowCurrent(const TFileInfoType& file);
    // Opens a file through its folder chain; what cannot be opened is added to the errors.
    bool OpenRecorded(TContentFile& f, const TFileKey& key);
    static TFileKey KeyOf(const TFileInfoType& f) { return {f.PathInd, &f.Name, f.Inode, f.Size}; }

    const TEarlyReads* FEarly;
    ScanState& FState;
    TFileList& FFiles;
    const TSearchOptions& FOptions;
    TScanObserver& FObserver;
    const bool FCrcMode;
    const TCompareContext FCtx;
    TGroupEmitter FEmitter;
    std::vector<TSizeRun> FRuns;
    std::vector<TFileSlot> FSlots;
    std::mutex FRangesMutex;
    std::unordered_map<std::size_t, TEXIFLocation> FRanges; // by slot
    std::size_t FReadyUpTo = 0;
    std::deque<std::unique_ptr<TPendingRun>> FPending;
    std::unique_ptr<TFolderHandles> FFolders;
    std::unique_ptr<TComparePool> FPool; // last: its threads end before what they work on
};

void TContentComparison::Plan() {
    FRuns = FindSizeRuns(FFiles, FOptions.CompareFileNames, FCtx);
    std::size_t slots = 0;
    for (const TSizeRun& run : FRuns)
        if (run.Size != 0)
            slots += static_cast<std::size_t>(run.Last - run.First + 1);
    FSlots = std::vector<TFileSlot>(slots);
    for (const TSizeRun& run : FRuns) {
        if (run.Size == 0)
            continue;
        for (int i = run.First; i <= run.Last; ++i) {
            const int index = run.FirstSlot + (i - run.First);
            TFileSlot& s = FSlots[static_cast<std::size_t>(index)];
            const TEarlyReads::TResult* early =
                FEarly != nullptr ? FEarly->Find(static_cast<std::size_t>(At(i).DuplicateNum)) : nullptr;
            At(i).DuplicateNum = index;
            s.Large = run.Large();
            // By content: a JPEG file is one that starts like one, whatever its name.
            s.NeedsExif = FOptions.ExcludeEXIFTags;
            s.NeedsWhole = !s.Large && FCrcMode;
            if (!s.Large && !s.NeedsWhole && !s.NeedsExif)
                s.Ready.store(true, std::memory_order_relaxed);
            else if (early != nullptr && s.Large && !s.NeedsExif) {
                s.Set(early->Digest, TFileSlot::THave::FirstBlock);
                s.Ready.store(true, std::memory_order_relaxed);
            }
        }
    }
}

// Runs on a reading thread. The record is not moved meanwhile: the calling thread sorts a run
// only once all its slots are ready.
void TContentComparison::Prefetch(std::size_t item, TWorkerKit& kit) {
    TFileSlot& s = FSlots[item];
    if (s.Ready.load(std::memory_order_acquire))
        return;
    const TFileKey key = KeyOf(FFiles[static_cast<std::size_t>(PositionOf(item))]);
    // The file opened to look for EXIF ranges is handed on to the checksum rather than reopened.
    TContentFile pre;
    bool preOpen = false;
    if (s.NeedsExif && OpenRecorded(pre, key)) {
        TEXIFLocation ranges;
        GetExifLocation(pre, ranges);
        if (!ranges.empty()) {
            std::lock_guard lock(FRangesMutex);
            FRanges.emplace(item, std::move(ranges));
            s.HasRanges = true;
        }
        preOpen = pre.Seek(0);
    }
    const TOpenFile open = [&](TContentFile& f) {
        if (preOpen) {
            preOpen = false;
            f = std::move(pre);
            return true;
        }
        return OpenRecorded(f, key);
    };
    if (s.Large)
        s.Set(kit.Sum.FirstBlock(open, RangesOf(item)), TFileSlot::THave::FirstBlock);
    else if (s.NeedsWhole)
        s.Set(kit.Sum.WholeFile(open, RangesOf(item), FState.StopRequested), TFileSlot::THave::WholeFile);
    s.Ready.store(true, std::memory_order_release);
}

std::size_t TContentComparison::SlotsUpTo(const TSizeRun& run) const {
    return run.Size == 0 ? 0 : static_cast<std::size_t>(run.FirstSlot + run.Last - run.First + 1);
}

bool TContentComparison::FirstReadsDone(const TSizeRun& run) {
    while (FReadyUpTo < FSlots.size() && FSlots[FReadyUpTo].Ready.load(std::memory_order_acquire))
        ++FReadyUpTo;
    return FReadyUpTo >= SlotsUpTo(run);
}

bool TContentComparison::OpenRecorded(TContentFile& f, const TFileKey& key) {
    int error = 0;
    const auto path = [&]() -> QString { // not a builder over a temporary
        return FState.PathTable.at(static_cast<std::size_t>(key.PathInd)) + *key.Name;
    };
    switch (FFolders->Open(f, key, error)) {
    case TFolderHandles::TResult::Opened:
        f.ReportReadErrorsTo(&FState.Errors, &FState.PathTable, key.PathInd, key.Name);
        return true;
    case TFolderHandles::TResult::Changed:
        FState.Errors.Add(TScanError::TKind::FileChanged, path(), ChangedSinceSearch);
        return false;
    case TFolderHandles::TResult::Failed:
        break;
    }
    FState.Errors.Add(TScanError::TKind::FileNotRead, path(), ErrorText(error));
    return false;
}

void TContentComparison::ShowCurrent(const TFileInfoType& file) {
    FObserver.CurrentFileChanged(FState.FullPath(file));
}

std::unique_ptr<TPendingRun> TContentComparison::StartRun(const TSizeRun& run) {
    auto p = std::make_unique<TPendingRun>();
    p->Run = run;
    if (run.Size == 0)
        return p;
    ShowCurrent(At(run.First));
    for (int i = run.First; i <= run.Last; ++i) {
        TFileInfoType& f = At(i);
        const TFileSlot& s = SlotOf(f);
        f.PreChecked = !run.Large();
        if (s.HasFirst())
            f.Crc32 = s.Crc32;
    }
    if (run.Large()) {
        SortRun(FFiles, run.First, run.Last, true, TComparator::OrderByChecksum, FCtx);
        // A file without a first block matches nothing, whatever its Crc32 still holds.
        const auto matches = [&](int a, int b) {
            return SlotOf(At(a)).HasFirst() && SlotOf(At(b)).HasFirst() && At(a).Crc32 == At(b).Crc32;
        };
        for (int a = run.First; a <= run.Last;) {
            int b = a;
            while (b < run.Last && matches(a, b + 1))
                ++b;
            MarkEqualTails(a, b);
            a = b + 1;
        }
    }
    if (FCrcMode)
        StartRestReads(*p);
    else
        StartByteComparison(*p);
    return p;
}

// Of files first..last, of one first block, those whose tail another one has too are candidates.
void TContentComparison::MarkEqualTails(int first, int last) {
    if (first == last) { // the usual case: no other file has its first block
        At(first).PreChecked = false;
        return;
    }
    std::vector<std::pair<std::uint32_t, int>> tails;
    for (int i = first; i <= last; ++i)
        tails.emplace_back(SlotOf(At(i)).Tail, i);
    std::sort(tails.begin(), tails.end());
    for (std::size_t k = 0; k < tails.size(); ++k)
        At(tails[k].second).PreChecked = (k > 0 && tails[k - 1].first == tails[k].first) ||
                                         (k + 1 < tails.size() && tails[k + 1].first == tails[k].first);
}

void TContentComparison::StartRestReads(TPendingRun& p) {
    if (!p.Run.Large())
        return; // the first reads took the whole files
    std::vector<int> reads;
    for (int i = p.Run.First; i <= p.Run.Last; ++i)
        if (At(i).PreChecked)
            reads.push_back(i);
    p.Outstanding.store(static_cast<int>(reads.size()));
    for (const int i : reads) {
        const auto item = static_cast<std::size_t>(At(i).DuplicateNum);
        FPool->Submit([this, s = &FSlots[item], item, key = KeyOf(At(i)), &p](TWorkerKit& kit) {
            const TOpenFile open = [&](TContentFile& f) {
                return OpenRecorded(f, key);
            };
            s->Set(kit.Sum.RestOfFile(open, RangesOf(item), s->Digest(), FState.StopRequested),
                   TFileSlot::THave::WholeFile);
            p.Outstanding.fetch_sub(1);
        });
    }
}

void TContentComparison::StartByteComparison(TPendingRun& p) {
    for (int i = p.Run.First; i <= p.Run.Last; ++i) {
        const TFileInfoType& f = At(i);
        if (f.PreChecked) {
            p.Compare.push_back(
                {i, 0, FState.FullPath(f), RangesOf(static_cast<std::size_t>(f.DuplicateNum))});
            p.Where.push_back(KeyOf(f));
        }
    }
    if (p.Compare.empty())
        return;
    FObserver.CurrentFileChanged(p.Compare.front().FileName);
    p.Outstanding.store(1);
    FPool->Submit([this, &p](TWorkerKit& kit) {
        const std::size_t window = PrepareBuffer(kit, p.Compare.size());
        CompareFilesByteByByte(
            p.Compare, kit.Buffer.get(), window, FState.StopRequested, {},
            [&p, this](TContentFile& f, std::size_t i) { return OpenRecorded(f, p.Where[i]); });
        p.Stopped.store(FState.StopRequested.load());
        p.Outstanding.fetch_sub(1);
    });
}

void TContentComparison::FinishRun(TPendingRun& p) {
    const TSizeRun& run = p.Run;
    if (run.Size == 0) {
        FEmitter.Emit(FFiles, run.First, run.Last); // without being read; no statistics
        return;
    }
    if (FCrcMode) {
        for (int i = run.First; i <= run.Last; ++i) {
            TFileInfoType& f = At(i);
            const TFileSlot& s = SlotOf(f);
            if (f.PreChecked && s.HasWhole())
                f.Crc32 = s.Crc32;
            else
                f.PreChecked = false;
        }
    } else {
        for (const TFileCompare& e : p.Compare) {
            TFileInfoType& f = At(e.IndexInRealArr);
            f.Crc32 = e.Crc32;
            f.PreChecked = e.Crc32 != 0;
        }
    }
    int start = run.First;
    const int dropped =
        static_cast<int>(std::count_if(FFiles.begin() + run.First, FFiles.begin() + run.Last + 1,
                                       [](const TFileInfoType& f) { return !f.PreChecked; }));
    if (dropped > 0) {
        SortRun(FFiles, run.First, run.Last, false, TComparator::OrderByCandidate, FCtx);
        start += dropped;
    }
    SortRun(FFiles, start, run.Last, true, TComparator::OrderByChecksum, FCtx);
    for (int a = start; a <= run.Last;) {
        int b = a;
        while (b < run.Last && At(b + 1).Crc32 == At(a).Crc32)
            ++b;
        if (b > a)
            EmitStretch(a, b);
        a = b + 1;
    }
    FEmitter.ReportProgress(run.Last);
}

// Files of one checksum; in CRC32 mode those whose strong hashes differ are split into groups of
// equal strong hash, in the order of their first files. The stretch is copied first: the groups
// are written in place over the front of the list, which may reach into the stretch.
void TContentComparison::EmitStretch(int first, int last) {
    if (!FCrcMode) {
        FEmitter.Emit(FFiles, first, last);
        return;
    }
    const TStrongHash& head = SlotOf(At(first)).Strong;
    bool oneGroup = true;
    for (int i = first + 1; i <= last && oneGroup; ++i)
        oneGroup = SlotOf(At(i)).Strong == head;
    if (oneGroup) { // the usual case: nothing to split, and the emitter copies before it writes
        FEmitter.Emit(FFiles, first, last);
        return;
    }
    const auto n = static_cast<std::size_t>(last - first + 1);
    std::vector<TFileInfoType> held(FFiles.begin() + first, FFiles.begin() + last + 1);
    std::vector<TStrongHash> strong(n);
    for (std::size_t k = 0; k < n; ++k)
        strong[k] = SlotOf(held[k]).Strong;
    std::vector<bool> taken(n);
    std::vector<const TFileInfoType*> group;
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i])
            continue;
        group.clear();
        for (std::size_t j = i; j < n; ++j) {
            if (!taken[j] && strong[j] == strong[i]) {
                taken[j] = true;
                group.push_back(&held[j]);
            }
        }
        FEmitter.Emit(group);
    }
}

void TContentComparison::Run() {
    Plan();
    FFolders = std::make_unique<TFolderHandles>(FState);
    const int threads = CompareThreadCount(FOptions.CompareThreads);
    FPool = std::make_unique<TComparePool>(
        threads == 1 ? 0 : threads, FSlots.size(),
        [this](std::size_t item, TWorkerKit& kit) { Prefetch(item, kit); }, FState.StopRequested);
    std::size_t nextStart = 0;
    while (!FPending.empty() || nextStart < FRuns.size()) {
        if (FState.StopRequested)
            return;
        FObserver.ProcessMessages();
        if (!FPending.empty() && FPending.front()->Outstanding.load(std::memory_order_acquire) == 0) {
            if (FPending.front()->Stopped)
                return;
            FinishRun(*FPending.front());
            FPending.pop_front();
            continue;
        }
        const bool canStart = nextStart < FRuns.size() && FPending.size() < MaxPendingRuns;
        if (canStart && FirstReadsDone(FRuns[nextStart])) {
            FPending.push_back(StartRun(FRuns[nextStart++]));
            continue;
        }
        // Waking for a few runs at once rather than for each one saves most of the wake-ups.
        FPool->WaitForProgress(canStart ? std::min(SlotsUpTo(FRuns[nextStart]) + WakeBatch, FSlots.size())
                                        : SIZE_MAX,
                               FPending.empty() ? nullptr : &FPending.front()->Outstanding);
    }
    FEmitter.ReportEnd();
}

} // namespace

void CompareByContent(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                      const TEarlyReads* early) {
    TContentComparison comparison(state, options, observer, early);
    comparison.Run();
    comparison.TakeResults();
}

} // namespace kestrix
