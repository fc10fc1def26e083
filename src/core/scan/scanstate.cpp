/*
 * Sizes the lists of a search. The path table and found list grow by a tenth from a start capacity
 * found by trial allocation; results grow by a fixed step; each phase trims or releases what it no
 * longer needs. The tracked capacities decide when to reserve more, so they are reset whenever
 * their lists are released or trimmed.
 */
#include "core/scan/scanstate.h"

#include <algorithm>
#include <new>

namespace kestrix {

namespace {

// Allocation failure, or a size past the vector's maximum, gives false instead of throwing.
template <class Vec> bool TryReserve(Vec& v, int n) {
    try {
        v.reserve(static_cast<std::size_t>(n));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// 550000, else 150000; from 150000 one more try with 300000.
template <class... Vecs> int ReserveStartCapacity(Vecs&... vecs) {
    // The && fold stops at the first vector that fails. All are then shrunk to give back earlier
    // reservations before the fallback, whose own failure is not caught. If the retry fails, each
    // vector still holds at least the fallback, which is returned.
    if ((TryReserve(vecs, ScanState::StartCapacity) && ...))
        return ScanState::StartCapacity;
    (vecs.shrink_to_fit(), ...);
    (vecs.reserve(ScanState::FallbackCapacity), ...);
    if ((TryReserve(vecs, ScanState::RetryCapacity) && ...))
        return ScanState::RetryCapacity;
    return ScanState::FallbackCapacity;
}

template <class Vec> void GrowByTenth(Vec& v, std::int32_t& capacity) {
    // Grows by a tenth, at least one: 150000 becomes 165000 and 0 becomes 1, so slack stays near a
    // tenth rather than the half that doubling can leave.
    capacity += std::max(1, capacity / 10);
    v.reserve(static_cast<std::size_t>(capacity));
}

template <class Vec> void Release(Vec& v) {
    // Swapping with an empty one frees the storage, which clear would keep.
    Vec().swap(v);
}

} // namespace

void ScanState::Reset() {
    Release(PathTable);
    Release(FoundFiles);
    FFoundStage.Clear();
    Release(DupFiles);
    Release(DupSortList);
    Release(Folders);
    Release(PathFolders);
    Release(FileDevices);
    Errors.Clear();
    FPathLookup.clear();
    FPathCapacity = FFoundCapacity = FDupCapacity = 0;
    OrigSizeTotal = DupSizeTotal = 0;
    SystemFilesPassedOver = 0;
    FirstTargetPathIndex = 0;
}

void ScanState::ReserveForWalk() {
    FPathCapacity = FFoundCapacity = ReserveStartCapacity(PathTable, FoundFiles);
    IncludeMaskArr.clear();
    ExcludeMaskArr.clear();
    IncludeMaskArr.reserve(MaskSlots);
    ExcludeMaskArr.reserve(MaskSlots);
}

std::int32_t ScanState::AppendPath(const QString& folder, std::int32_t folderNode) {
    return AppendPathNode(PathTable.AddNode(-1, folder), folderNode);
}

std::int32_t ScanState::AppendPathNode(std::int32_t pathNode, std::int32_t folderNode) {
    // PathFolders gets one value per entry, so the two lists share indexes.
    if (LastPathIndex() + 1 >= FPathCapacity)
        GrowByTenth(PathTable, FPathCapacity);
    PathTable.AddEntry(pathNode);
    PathFolders.push_back(folderNode);
    return LastPathIndex();
}

std::int32_t ScanState::FindOrAppendPath(const QString& folder) {
    // The map is rebuilt whenever its size differs from the table's, as after entries added
    // through AppendPath or AppendPathNode directly; for repeated texts emplace keeps the first
    // index.
    if (FPathLookup.size() != PathTable.size()) {
        FPathLookup.clear();
        for (std::int32_t i = 0; i <= LastPathIndex(); ++i)
            FPathLookup.emplace(PathTable[static_cast<std::size_t>(i)], i);
    }
    if (const auto it = FPathLookup.find(folder); it != FPathLookup.end())
        return it->second;
    const std::int32_t index = AppendPath(folder);
    FPathLookup.emplace(folder, index);
    return index;
}

TFileInfoType& ScanState::AppendFile() {
    if (LastFoundIndex() + 1 >= FFoundCapacity)
        GrowByTenth(FoundFiles, FFoundCapacity);
    return FoundFiles.emplace_back();
}

TFileInfoType& ScanState::StageFile() {
    if (LastFoundIndex() + 1 >= FFoundCapacity)
        FFoundCapacity += std::max(1, FFoundCapacity / 10); // the list is sized once, when finished
    return FFoundStage.Append();
}

void ScanState::FinishFoundFiles() {
    if (!FFoundStage.empty())
        FFoundStage.MoveInto(FoundFiles);
}

// The found list is not reallocated: a copy of a million records would double the walk's peak
// memory only to give back the slack, and the list is emptied after the comparison anyway.
void ScanState::Trim() {
    FinishFoundFiles();
    PathTable.shrink_to_fit();
    PathFolders.shrink_to_fit();
    Folders.shrink_to_fit();
    FPathCapacity = static_cast<std::int32_t>(PathTable.size());
    FFoundCapacity = static_cast<std::int32_t>(FoundFiles.size());
}

void ScanState::ReserveResults() {
    FDupCapacity = ReserveStartCapacity(DupFiles);
}

TFileInfoType& ScanState::AppendDup(const TFileInfoType& file) {
    // Grows by DupGrowthStep as soon as fewer than that many slots remain past the last index, not
    // only when the list is full.
    if (LastDupIndex() + DupGrowthStep >= FDupCapacity) {
        FDupCapacity += DupGrowthStep;
        DupFiles.reserve(static_cast<std::size_t>(FDupCapacity));
    }
    return DupFiles.emplace_back(file);
}

// The results may have been written over the front of the found list: copying them into a list
// of their own size would hold both at once, which pays only when most of the room is unused.
void ScanState::TrimResults() {
    // Example: 1000 results with room for 2500 are shrunk, with room for 1800 kept; either way the
    // next AppendDup grows from the size.
    if (DupFiles.capacity() > 2 * DupFiles.size())
        DupFiles.shrink_to_fit();
    FDupCapacity = static_cast<std::int32_t>(DupFiles.size());
}

void ScanState::BuildSortList() {
    DupSortList.resize(DupFiles.size());
    // One pair per result, in DupFiles order: its index and its DuplicateNum.
    for (std::size_t i = 0; i < DupFiles.size(); ++i)
        DupSortList[i] = {static_cast<std::int32_t>(i), DupFiles[i].DuplicateNum};
}

int ScanState::DeviceSlot(std::uint64_t dev, std::int32_t node) {
    // Slot 0 means nothing to record: no device, no folder, or the folder's own device. Other
    // devices get 1-based slots in order of first sight, so the first foreign one gets 1, and once
    // 255 are known a new one gets -1.
    if (dev == 0 || node < 0 || Folders[static_cast<std::size_t>(node)].Id.Dev == dev)
        return 0;
    const auto known = std::find(FileDevices.begin(), FileDevices.end(), dev);
    if (known != FileDevices.end())
        return static_cast<int>(known - FileDevices.begin()) + 1;
    if (FileDevices.size() >= 255)
        return -1;
    FileDevices.push_back(dev);
    return static_cast<int>(FileDevices.size());
}

void ScanState::ClearResults() {
    // Frees results and paths, but leaves the found list, its stage, the errors and FFoundCapacity
    // as they are.
    Release(DupFiles);
    Release(DupSortList);
    Release(PathTable);
    Release(PathFolders);
    Release(Folders);
    Release(FileDevices);
    FPathLookup.clear();
    FDupCapacity = 0;
    FPathCapacity = 0;
}

} // namespace kestrix
