#pragma once

#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace kestrix {

// Appends duplicate groups to DupFiles with consecutive group numbers, keeps the two size totals
// and reports the statistics band, the same way for every compare mode. The totals count each
// inode once: a hard link to a file already counted adds nothing, as deleting it frees nothing.
class TGroupEmitter {
public:
    // In place, the groups are written over the front of FoundFiles instead of into a second
    // list: every record emitted comes from an index at or after the next one written, so a
    // million-file search does not hold both lists. TakeResults then makes them the result list.
    TGroupEmitter(ScanState& state, bool masterSelect, TScanObserver& observer, bool inPlace = false);

    // The files, in this order, as the next group; in master select mode only a group with files
    // from both folder lists is emitted. A file reached by two paths is one member. Returns
    // whether it was emitted.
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
    // In place: FoundFiles, cut to the records emitted, becomes DupFiles.
    void TakeResults();

private:
    bool SpansBothLists(std::span<const TFileInfoType* const> files) const;
    void TakeOnce(std::span<const TFileInfoType* const> files);
    void Report();
    int PercentAt(std::int64_t indexReached) const;

    ScanState& FState;
    bool FMasterSelect;
    std::unordered_set<TFileId, TFileIdHash> FCounted; // inodes of several names already counted
    TScanObserver& FObserver;
    std::int32_t FGroups = 0;
    bool FInPlace = false;
    std::size_t FWritten = 0; // in place: records written so far
    std::vector<TFileInfoType> FHeld;
    std::vector<const TFileInfoType*> FRange; // of Emit(list, first, last); reused
    std::vector<const TFileInfoType*> FOnce;  // the members of the group being emitted; reused
    int FProgress = 0;
    std::int64_t FFilesShown = 0;
};

// Groups the runs of a sorted list: a run starts at a file (startRun is told it) and takes each
// next file that `joins` accepts; every run of two or more is emitted as a group.
template <typename TStartRun, typename TJoins>
void EmitRuns(ScanState& state, bool masterSelect, TScanObserver& observer, TStartRun startRun,
              TJoins joins) {
    const TFileList& files = state.FoundFiles;
    const int n = static_cast<int>(files.size());
    TGroupEmitter emitter(state, masterSelect, observer);
    for (int first = 0; first < n;) {
        startRun(files[static_cast<std::size_t>(first)]);
        int last = first;
        while (last + 1 < n && joins(files[static_cast<std::size_t>(last + 1)])) {
            ++last;
            emitter.ReportPercent(last);
        }
        if (last > first && emitter.Emit(files, first, last))
            emitter.ReportProgress(last);
        else
            emitter.ReportPercent(last);
        first = last + 1;
    }
    emitter.ReportEnd();
}

} // namespace kestrix
