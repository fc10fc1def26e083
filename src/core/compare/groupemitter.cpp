#include "core/compare/groupemitter.h"

#include <algorithm>
#include <vector>

namespace kestrix {

TGroupEmitter::TGroupEmitter(ScanState& state, bool masterSelect, TScanObserver& observer, bool inPlace)
    : FState(state), FMasterSelect(masterSelect), FObserver(observer), FInPlace(inPlace) {
}

bool TGroupEmitter::SpansBothLists(std::span<const TFileInfoType* const> files) const {
    const auto [lo, hi] =
        std::minmax_element(files.begin(), files.end(), [](const TFileInfoType* a, const TFileInfoType* b) {
            return a->PathInd < b->PathInd;
        });
    return (*lo)->PathInd < FState.FirstTargetPathIndex && (*hi)->PathInd >= FState.FirstTargetPathIndex;
}

// A file of one name met twice is one path reaching it through a bind mount (of the file or of a
// folder): the same file, taken once. Names of a file with several links stay members.
void TGroupEmitter::TakeOnce(std::span<const TFileInfoType* const> files) {
    FOnce.clear();
    constexpr std::size_t ScanLimit = 32; // a wider group looks earlier members up in a set
    std::unordered_set<TFileId, TFileIdHash> seen;
    for (const TFileInfoType* f : files) {
        const bool single = f->Links == 1 && f->Inode != 0;
        if (single) {
            const TFileId id = FState.FileIdOf(*f);
            const bool again =
                files.size() <= ScanLimit
                    ? std::any_of(FOnce.begin(), FOnce.end(),
                                  [&](const TFileInfoType* g) { return FState.FileIdOf(*g) == id; })
                    : !seen.insert(id).second;
            if (again)
                continue;
        }
        FOnce.push_back(f);
    }
}

bool TGroupEmitter::Emit(std::span<const TFileInfoType* const> all) {
    TakeOnce(all);
    const std::span<const TFileInfoType* const> files(FOnce);
    if (files.size() < 2 || (FMasterSelect && !SpansBothLists(files)))
        return false;
    ++FGroups;
    bool original = true;
    for (const TFileInfoType* f : files) {
        const bool counted = f->Links > 1 && f->Inode != 0 && !FCounted.insert(FState.FileIdOf(*f)).second;
        if (!counted)
            (original ? FState.OrigSizeTotal : FState.DupSizeTotal) += f->Size;
        original = false;
        if (!FInPlace)
            FState.AppendDup(*f).DuplicateNum = FGroups;
    }
    if (FInPlace) {
        // The group's records may lie in the stretch being written: all are read before any write.
        FHeld.clear();
        for (const TFileInfoType* f : files)
            FHeld.push_back(*f);
        for (TFileInfoType& f : FHeld) {
            f.DuplicateNum = FGroups;
            FState.FoundFiles[FWritten++] = std::move(f);
        }
    }
    return true;
}

void TGroupEmitter::TakeResults() {
    if (!FInPlace)
        return;
    FState.FoundFiles.resize(FWritten);
    FState.DupFiles = std::move(FState.FoundFiles);
    FState.FoundFiles = TFileList();
    FInPlace = false;
}

bool TGroupEmitter::Emit(const TFileList& list, int first, int last) {
    FRange.clear();
    for (int i = first; i <= last; ++i)
        FRange.push_back(&list[static_cast<std::size_t>(i)]);
    return Emit(FRange);
}

void TGroupEmitter::Report() {
    TScanStatistics s;
    s.FilesScanned = FFilesShown;
    s.Groups = FGroups;
    s.Duplicates = (FInPlace ? static_cast<std::int64_t>(FWritten) : FState.LastDupIndex() + 1) - FGroups;
    s.OrigSizeTotal = FState.OrigSizeTotal;
    s.DupSizeTotal = FState.DupSizeTotal;
    s.ProgressPercent = FProgress;
    FObserver.StatisticsChanged(s);
}

// The bar moves only when there is more than one file; otherwise it keeps its value.
int TGroupEmitter::PercentAt(std::int64_t indexReached) const {
    const std::int64_t last = FState.LastFoundIndex();
    return last > 0 ? static_cast<int>(indexReached * 100 / last) : FProgress;
}

void TGroupEmitter::ReportProgress(std::int64_t indexReached) {
    FProgress = PercentAt(indexReached);
    FFilesShown = indexReached + 1;
    Report();
    FObserver.ProcessMessages();
}

void TGroupEmitter::ReportPercent(std::int64_t indexReached) {
    const int percent = PercentAt(indexReached);
    if (percent == FProgress)
        return;
    FProgress = percent;
    Report();
    FObserver.ProcessMessages();
}

void TGroupEmitter::ReportEnd() {
    FProgress = 100;
    FFilesShown = FState.LastFoundIndex() + 1;
    Report();
}

} // namespace kestrix
