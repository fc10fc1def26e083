/*
 * Builds action plans from a search result in two passes over DupFiles. The first pass counts each
 * group's unresolved rows and records every unresolved row that is not acted on as a kept copy,
 * together with its (device, inode). The second pass turns each acted-on row into a TActionItem,
 * or sets it aside in SameFileKept when a kept row of its group is the same file. The `acts`
 * predicate is the only difference between PlanAction, which follows the check marks, and
 * PlanSingleFile, which acts on one row. AcceptLosingEveryCopy then works on a finished plan.
 */
#include "core/actions/actionplan.h"

#include "core/actions/actionrules.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

namespace kestrix::actions {

bool IsContentMode(TCompareMode mode) {
    return mode == TCompareMode::cmCRC32 || mode == TCompareMode::cmByteByByte;
}

bool SharesData(TActionKind kind) {
    return kind == TActionKind::Clone || kind == TActionKind::HardLink;
}

// The identity comes from the scan state and the size and times from the row. DosTimeOnly is set
// only when the row holds NoMTime, so the stamp falls back to the DOS time.
platform::TFileStamp ExpectedStamp(const ScanState& state, const TFileInfoType& file) {
    platform::TFileStamp stamp;
    const TFileId id = state.FileIdOf(file);
    stamp.Dev = id.Dev;
    stamp.Ino = id.Ino;
    stamp.Size = file.Size;
    stamp.DosTime = file.Time;
    stamp.MTimeNs = file.MTimeNs;
    stamp.DosTimeOnly = file.MTimeNs == TFileInfoType::NoMTime;
    return stamp;
}

namespace {

// Gives the identity of the row's folder node, or a default TFileId when FolderOf returns a
// negative node.
TFileId FolderIdOf(const ScanState& state, std::int32_t pathInd) {
    const std::int32_t node = state.FolderOf(pathInd);
    return node >= 0 ? state.Folders[static_cast<std::size_t>(node)].Id : TFileId{};
}

TKeptCopy KeptCopy(const ScanState& state, const TFileInfoType& file, const QString& folder) {
    const TFileId folderId = FolderIdOf(state, file.PathInd);
    return {folder + file.Name, ExpectedStamp(state, file), folderId.Dev, folderId.Ino};
}

// Every kind except the two renames counts here, so clone and hard link items are also left out
// when a kept row is the same file.
bool RemovesName(TActionKind kind) {
    return kind != TActionKind::RenamePrefix && kind != TActionKind::RenameSuffix;
}

// A copy that stays, with the file it is: a name of the acted-on file itself is no copy of it.
struct TStaying {
    TFileId Id;
    TKeptCopy Copy;
};

// Ino 0 stands for an unknown identity, and two unknown identities never match. A kept copy
// without identity is therefore never dropped as being the acted-on file itself.
bool SameFile(const TFileId& a, const TFileId& b) {
    return a.Ino != 0 && a == b;
}

// The plan for the unresolved files that `acts` names.
template <class Acts>
TActionPlan Plan(const ScanState& state, TCompareMode mode, TActionKind kind, const QString& argument,
                 Acts acts) {
    TActionPlan plan;
    // Items wait for a kept copy in the content modes, and for clone and hard link in every mode.
    const bool content = IsContentMode(mode) || SharesData(kind);
    std::map<std::int32_t, std::vector<TStaying>> kept;
    // Lets the second pass check, per group, whether any kept row shares the acted-on file's
    // (device, inode).
    std::set<std::tuple<std::int32_t, std::uint64_t, std::uint64_t>> keptFiles; // group, dev, inode
    // Per group: how many unresolved rows are acted on, and how many unresolved rows there are in
    // all.
    std::map<std::int32_t, int> selected, unresolved;
    TFolderTexts folders(state.PathTable); // a folder's text built once for its run of rows
    for (std::size_t i = 0; i < state.DupFiles.size(); ++i) {
        const TFileInfoType& file = state.DupFiles[i];
        if (file.Deleted)
            continue;
        ++unresolved[file.DuplicateNum];
        if (acts(i))
            ++selected[file.DuplicateNum];
        else {
            const TFileId id = state.FileIdOf(file);
            kept[file.DuplicateNum].push_back({id, KeptCopy(state, file, folders[file.PathInd])});
            if (id.Ino != 0)
                keptFiles.emplace(file.DuplicateNum, id.Dev, id.Ino);
        }
    }
    // A group adds one when all of its unresolved rows are acted on. For example, 3 unresolved and
    // 3 selected adds 1, while 3 unresolved and 2 selected adds 0.
    for (const auto& [group, count] : selected)
        plan.GroupsLosingEveryCopy += count == unresolved[group];

    std::unordered_set<TFileId, TFileIdHash> counted; // the space of a file of several names once
    for (std::size_t i = 0; i < state.DupFiles.size(); ++i) {
        const TFileInfoType& file = state.DupFiles[i];
        if (file.Deleted || !acts(i))
            continue;
        const TFileId id = state.FileIdOf(file);
        const std::vector<TStaying>& staying = kept[file.DuplicateNum];
        // Removing this name would free nothing and, for a bind mount, lose the data the kept
        // name shows.
        if (RemovesName(kind) && id.Ino != 0 && keptFiles.contains({file.DuplicateNum, id.Dev, id.Ino})) {
            plan.SameFileKept.push_back(i);
            continue;
        }
        TActionItem item;
        const QString folder = folders[file.PathInd];
        item.Source = folder + file.Name;
        item.Expected = ExpectedStamp(state, file);
        // This is set on every content item, even one whose KeptCopies ends up empty.
        // AcceptLosingEveryCopy clears it for those items.
        item.NeedsKeptCopy = content;
        // A kept row that is the acted-on file under another name is left out, because it is no
        // independent copy. This matters for renames, which skip the SameFileKept check above.
        if (content)
            for (const TStaying& s : staying)
                if (!SameFile(s.Id, id))
                    item.KeptCopies.push_back(s.Copy);
        const TFileId folderId = FolderIdOf(state, file.PathInd);
        item.FolderDev = folderId.Dev;
        item.FolderIno = folderId.Ino;
        switch (kind) {
        case TActionKind::Trash:
        case TActionKind::Delete:
            item.Operation = TOperation::opDeleteItem;
            break;
        case TActionKind::Move:
        case TActionKind::MoveTree:
            item.Operation = TOperation::opMoveItem;
            item.DestFolder = MoveDestinationFolder(argument, folder, kind == TActionKind::MoveTree);
            break;
        case TActionKind::RenamePrefix:
        case TActionKind::RenameSuffix:
            item.Operation = TOperation::opRenameItem;
            item.NewName = RenamedName(file.Name, argument, kind == TActionKind::RenamePrefix);
            break;
        case TActionKind::Clone:
            item.Operation = TOperation::opCloneItem;
            break;
        case TActionKind::HardLink:
            item.Operation = TOperation::opLinkItem;
            break;
        }
        // A file with one link, or with an unknown identity, always adds its size. A file with
        // several links adds its size only for the first name reached. For example, two acted-on
        // names of one 10 MB inode with Links 2 add 10 MB once.
        if (file.Links <= 1 || id.Ino == 0 || counted.insert(id).second)
            plan.Bytes += file.Size;
        // DupIndex keeps the row index, so each item's outcome can be applied back to its row.
        plan.Items.push_back({i, std::move(item)});
    }
    return plan;
}

} // namespace

TActionPlan PlanAction(const ScanState& state, TCompareMode mode, TActionKind kind, const QString& argument) {
    // Acts on every unresolved row whose check mark is on.
    return Plan(state, mode, kind, argument, [&](std::size_t i) { return state.DupFiles[i].Selected; });
}

TActionPlan PlanSingleFile(const ScanState& state, TCompareMode mode, TActionKind kind,
                           std::size_t dupIndex) {
    // Only dupIndex is acted on, so every other unresolved row of its group is kept, checked or
    // not. The argument passed is empty.
    return Plan(state, mode, kind, QString(), [dupIndex](std::size_t i) { return i == dupIndex; });
}

// Items with no kept copy at all stop waiting for one, and the count is reset so the plan no
// longer reports groups losing every copy.
void AcceptLosingEveryCopy(TActionPlan& plan) {
    for (TPlannedItem& p : plan.Items)
        if (p.Item.KeptCopies.empty())
            p.Item.NeedsKeptCopy = false;
    plan.GroupsLosingEveryCopy = 0;
}

} // namespace kestrix::actions
