#pragma once

#include "core/platform/folderidentity.h"
#include "core/scan/filerecords.h"
#include "core/scan/filestage.h"
#include "core/scan/pathtable.h"
#include "core/scan/scanerrors.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kestrix {

// The tables of one scan and their counters. One object, owned by the window or the CLI.
// Tables are vectors whose size is the used length ("Last…Index" + 1) and whose reserved
// capacity follows the program's growth rules, so appending never reallocates per file.
class ScanState {
public:
    static constexpr int StartCapacity = 550000;
    static constexpr int FallbackCapacity = 150000;
    static constexpr int RetryCapacity = 300000;
    static constexpr int DupGrowthStep = 10000;
    static constexpr int MaskSlots = 100;
    static constexpr std::uint64_t NoUpperLimit = std::numeric_limits<std::uint64_t>::max();

    TPathTable PathTable;
    TFileList FoundFiles;
    TFileList DupFiles;
    TSortList DupSortList;
    // Every folder the walk entered, linked to its parent; PathFolders[i] is the node of
    // PathTable entry i (-1 when unknown, e.g. for loaded lists).
    TFolderTree Folders;
    std::vector<std::int32_t> PathFolders;
    std::vector<std::uint64_t> FileDevices; // see TFileInfoType::OwnDevice
    TScanErrors Errors;
    TStringArr IncludeMaskArr;
    TStringArr ExcludeMaskArr;

    std::int32_t FirstTargetPathIndex = 0;
    std::int64_t OrigSizeTotal = 0;
    std::int64_t DupSizeTotal = 0;
    // Files the walk left out as system files by their names only ("Protect Other System Files").
    std::int64_t SystemFilesPassedOver = 0;
    std::uint64_t MinFileSize = 0;
    std::uint64_t MaxFileSize = NoUpperLimit;
    std::atomic<bool> StopRequested{true};
    // No search holds the tables: false from BeginSearch to EndSearch, also while a stop is pending.
    bool Idle = true;
    std::atomic<bool> ComparePhase{false};
    std::uint32_t ScanStartTick = 0;
    TCompareMode CompareMode = TCompareMode::cmCRC32;

    std::int32_t LastPathIndex() const { return static_cast<std::int32_t>(PathTable.size()) - 1; }
    std::int32_t LastFoundIndex() const {
        return static_cast<std::int32_t>(FoundFiles.size() + FFoundStage.size()) - 1;
    }
    std::int32_t LastDupIndex() const { return static_cast<std::int32_t>(DupFiles.size()) - 1; }
    std::int32_t PathCapacity() const { return FPathCapacity; }
    std::int32_t FoundCapacity() const { return FFoundCapacity; }
    std::int32_t DupCapacity() const { return FDupCapacity; }

    void Reset();
    void ReserveForWalk();
    // An entry of the folder's whole text.
    std::int32_t AppendPath(const QString& folder, std::int32_t folderNode = -1);
    // An entry of a PathTable node (see TPathTable::AddNode).
    std::int32_t AppendPathNode(std::int32_t pathNode, std::int32_t folderNode);
    // Folders are compared as the file system does, with regard to case.
    std::int32_t FindOrAppendPath(const QString& folder);
    TFileInfoType& AppendFile();
    // Appends a record of the walk, held aside until FinishFoundFiles: the walk never copies the
    // list to grow it. The reference stays valid until then.
    TFileInfoType& StageFile();
    // The records staged so far go to the end of FoundFiles.
    void FinishFoundFiles();
    void Trim();
    void ReserveResults();
    TFileInfoType& AppendDup(const TFileInfoType& file);
    void TrimResults();
    void BuildSortList();
    void ClearResults();

    QString FullPath(const TFileInfoType& file) const {
        return PathTable[static_cast<std::size_t>(file.PathInd)] + file.Name;
    }
    // The folder node of a PathTable entry, -1 when unknown.
    std::int32_t FolderOf(std::int32_t pathInd) const {
        return pathInd >= 0 && static_cast<std::size_t>(pathInd) < PathFolders.size()
                   ? PathFolders[static_cast<std::size_t>(pathInd)]
                   : -1;
    }
    // The (device, inode) of a file; Ino is 0 when the walk did not record it.
    TFileId FileIdOf(const TFileInfoType& file) const {
        if (file.OwnDevice != 0)
            return {FileDevices[file.OwnDevice - 1u], file.Inode};
        const std::int32_t node = FolderOf(file.PathInd);
        return {node >= 0 ? Folders[static_cast<std::size_t>(node)].Id.Dev : 0, file.Inode};
    }
    // The OwnDevice of a file on `dev` in the folder `node`: 0 on the folder's own device (or an
    // unknown one), -1 when the table of other devices is full.
    int DeviceSlot(std::uint64_t dev, std::int32_t node);
    std::int32_t GroupCount() const { return DupFiles.empty() ? 0 : DupFiles.back().DuplicateNum; }
    std::int32_t DuplicateCount() const { return LastDupIndex() + 1 - GroupCount(); }

private:
    std::int32_t FPathCapacity = 0;
    std::int32_t FFoundCapacity = 0;
    std::int32_t FDupCapacity = 0;
    std::unordered_map<QString, std::int32_t> FPathLookup; // list files only
    TFileStage FFoundStage;
};

} // namespace kestrix
