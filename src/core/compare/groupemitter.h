#pragma once

#include "scan/scanobserver.h"
#include "scan/scanstate.h"

#include <cstdint>
#include <span>
#include <unordered_set>

namespace kestrix {

// Appends duplicate groups to DupFiles with consecutive group numbers, keeps the two size totals
// and reports the statistics band, the same way for every compare mode. The totals count each
// inode once: a hard link to a file already counted adds nothing, as deleting it frees nothing.
class TGroupEmitter {
public:
    TGroupEmitter(ScanState& state, bool masterSelect, TScanObserver& observer);

    // The files, in this order, as the next group; in master select mode only a group with files
    // from both folder lists is emitted. Returns whether it was emitted.
    bool Emit(std::span<const TFileInfoType* const> files);
    // The same for the contiguous entries list[first..last].
    bool Emit(const TFileList& list, int first, int last);

    // The statistics after a size group or group, with the walk at FoundFiles index indexReached.
    void ReportProgress(std::int64_t indexReached);
    // Only the progress moves to indexReached; the rest stays as last reported. Reports only when
    // the percentage changes.
    void ReportPercent(std::int64_t indexReached);
    // The closing statistics: every scanned file counted, progress 100.
    void ReportEnd();

    std::int32_t Groups() const { return FGroups; }

private:
    bool SpansBothLists(std::span<const TFileInfoType* const> files) const;
    void Report();
    int PercentAt(std::int64_t indexReached) const;

    ScanState& FState;
    bool FMasterSelect;
    std::unordered_set<TFileId, TFileIdHash> FCounted; // inodes of several names already counted
    TScanObserver& FObserver;
    std::int32_t FGroups = 0;
    int FProgress = 0;
    std::int64_t FFilesShown = 0;
};

} // namespace kestrix
