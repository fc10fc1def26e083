/*
 * Builds, once per sort, the collation keys and 64-bit hot keys that the comparators read by slot.
 * Records come either as a pointer table or as a base pointer and count, and Build then makes only
 * the keys its comparator needs: names, folders or the chosen music tags. Name and tag keys are
 * added in slot order, so entry i belongs to slot i. Folder keys are made once per path-table
 * entry in use.
 */
#include "core/compare/sortkeys.h"

#include <stdexcept>

namespace kestrix {

namespace {

using comparelogic::TTagText;

// These name orders get one collation key per record. The checksum order compares names directly
// instead.
bool NeedsNameKeys(TComparator c) {
    return c == TComparator::OrderByNameAndFolder || c == TComparator::OrderBySizeAndName ||
           c == TComparator::OrderByCandidate;
}

struct TagColumn {
    TTagText Tag;
    TKSXColumn Column;
};
constexpr TagColumn TagColumns[] = {
    {TTagText::Title, TKSXColumn::ecTagTitle}, {TTagText::Artist, TKSXColumn::ecTagArtist},
    {TTagText::Album, TKSXColumn::ecTagAlbum}, {TTagText::Year, TKSXColumn::ecTagYear},
    {TTagText::Genre, TKSXColumn::ecTagGenre},
};

} // namespace

TSortKeys::TSortKeys(std::vector<const TFileInfoType*> records, TComparator comparator,
                     const TCompareContext& ctx)
    : FRecords(std::move(records)), FComparator(comparator), FText(&ctx.Text), FColumns(ctx.CompareColumns) {
    // Build runs only after FBase, FCount or FRecords are set, because size() and Rec() choose
    // between them.
    Build(ctx);
}

TSortKeys::TSortKeys(const TFileInfoType* first, std::int32_t count, TComparator comparator,
                     const TCompareContext& ctx)
    : FBase(first), FCount(count), FComparator(comparator), FText(&ctx.Text), FColumns(ctx.CompareColumns) {
    Build(ctx);
}

void TSortKeys::Build(const TCompareContext& ctx) {
    const auto n = static_cast<std::size_t>(size());
    FDirectNames = FComparator == TComparator::OrderByChecksum;
    if (NeedsNameKeys(FComparator)) {
        FNames = TCollationKeys(ctx.Text, n);
        for (Item i = 0; i < size(); ++i)
            FNames.Add(Rec(i).Name);
    }
    if (FComparator == TComparator::OrderByFolder)
        BuildFolderKeys(ctx);
    if (FComparator == TComparator::OrderByMusicTags) {
        for (const TagColumn& tc : TagColumns) {
            // Only columns chosen in FColumns get keys; the other tag key sets stay as
            // default-constructed.
            if (!HasColumn(FColumns, tc.Column))
                continue;
            TCollationKeys& keys = FTags[static_cast<std::size_t>(tc.Tag)];
            keys = TCollationKeys(ctx.Text, n);
            for (Item i = 0; i < size(); ++i)
                keys.Add(comparelogic::TagTextOf(Rec(i).AudioInfo.get(), tc.Tag));
        }
    }
}

namespace {

// Flips the sign bit so unsigned order matches signed order: -1 maps to 0x7FFFFFFF and 0 maps to
// 0x80000000.
constexpr std::uint64_t SignedKey(std::int32_t v) {
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

constexpr std::uint64_t SignedKey64(std::int64_t v) {
    return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63);
}

} // namespace

std::uint64_t TSortKeys::Hot(Item item) const {
    const TFileInfoType& f = Rec(item);
    switch (FComparator) {
    case TComparator::OrderByTime:
        return SignedKey64(FileTimeNs(f));
    case TComparator::OrderByFolder:
        return FFolders.Prefix(Slot(FFolderSlot[Slot(f.PathInd)]));
    case TComparator::OrderByNameAndFolder:
        return FNames.Prefix(Slot(item));
    case TComparator::OrderBySize:
    case TComparator::OrderBySizeAndName:
        return comparelogic::SizeKey(f.Size);
    // The folder is the next key of both, in the opposite direction; only files of one folder
    // need names.
    case TComparator::OrderByCandidate:
        // Prechecked files get the higher word. The low word is the folder index inverted, so
        // PathInd 0 gives 0x7FFFFFFF and PathInd 1 gives 0x7FFFFFFE, and the higher index sorts
        // first.
        return std::uint64_t{f.PreChecked ? 1u : 0u} << 32 | (0xFFFFFFFFu - SignedKey(f.PathInd));
    case TComparator::OrderByChecksum:
        // The checksum decides first. Equal checksums fall to the same inverted folder word,
        // leaving names only for files of one folder.
        return std::uint64_t{f.Crc32} << 32 | (0xFFFFFFFFu - SignedKey(f.PathInd));
    case TComparator::OrderByMusicTags:
        return MusicHot(item);
    case TComparator::OrderByBitRate:
        break;
    }
    // Only the bit-rate order leaves the switch, keyed by its signed bit rate.
    return SignedKey(f.AudioInfo->BitRate);
}

// The first chosen tag in the fixed order; a duration gives none, since NaN is equal to all.
std::uint64_t TSortKeys::MusicHot(Item item) const {
    const TAudioInfo& a = Rec(item).AudioInfo.get();
    const auto text = [&](TTagText t) {
        return FTags[static_cast<std::size_t>(t)].Prefix(Slot(item));
    };
    if (HasColumn(FColumns, TKSXColumn::ecTagTitle))
        return text(TTagText::Title);
    if (HasColumn(FColumns, TKSXColumn::ecTagArtist))
        return text(TTagText::Artist);
    if (HasColumn(FColumns, TKSXColumn::ecTagAlbum))
        return text(TTagText::Album);
    if (HasColumn(FColumns, TKSXColumn::ecTagTrack))
        return SignedKey(a.Track);
    if (HasColumn(FColumns, TKSXColumn::ecTagYear))
        return text(TTagText::Year);
    if (HasColumn(FColumns, TKSXColumn::ecTagGenre))
        return text(TTagText::Genre);
    // A duration order puts every item on one hot key, so the full comparison alone decides.
    if (HasColumn(FColumns, TKSXColumn::ecTagDuration))
        return 0;
    if (HasColumn(FColumns, TKSXColumn::ecTagBitRate))
        return SignedKey(a.BitRate);
    return 0;
}

void TSortKeys::BuildFolderKeys(const TCompareContext& ctx) {
    if (ctx.PathTable == nullptr)
        throw std::invalid_argument("folder order without a path table");
    const TPathTable& paths = *ctx.PathTable;
    // Holds one slot per path-table entry, -1 until a record of this sort uses that folder. Keys
    // are made only for folders in use, in the order first met, so many records of one folder
    // share one key.
    FFolderSlot.assign(paths.size(), -1);
    FFolders = TCollationKeys(ctx.Text, 0);
    for (Item i = 0; i < size(); ++i) {
        const TFileInfoType* file = &Rec(i);
        // A path index is checked before it indexes FFolderSlot or the table.
        if (file->PathInd < 0 || static_cast<std::size_t>(file->PathInd) >= paths.size())
            throw std::out_of_range("path index outside the path table");
        std::int32_t& slot = FFolderSlot[Slot(file->PathInd)];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(FFolders.size());
            FFolders.Add(paths[Slot(file->PathInd)]);
        }
    }
}

} // namespace kestrix
