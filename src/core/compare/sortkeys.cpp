#include "compare/sortkeys.h"

#include <stdexcept>

namespace kestrix {

namespace {

using comparelogic::TTagText;

bool ReadsNames(TComparator c) {
    return c == TComparator::OrderByNameAndFolder || c == TComparator::OrderBySizeAndName ||
           c == TComparator::OrderByCandidate || c == TComparator::OrderByChecksum;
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
    : FRecords(std::move(records)), FColumns(ctx.CompareColumns) {
    const std::size_t n = FRecords.size();
    if (ReadsNames(comparator)) {
        FNames = TCollationKeys(ctx.Text, n);
        for (const TFileInfoType* file : FRecords)
            FNames.Add(file->Name);
    }
    if (comparator == TComparator::OrderByFolder)
        BuildFolderKeys(ctx);
    if (comparator == TComparator::OrderByMusicTags) {
        for (const TagColumn& tc : TagColumns) {
            if (!HasColumn(FColumns, tc.Column))
                continue;
            TCollationKeys& keys = FTags[static_cast<std::size_t>(tc.Tag)];
            keys = TCollationKeys(ctx.Text, n);
            for (const TFileInfoType* file : FRecords)
                keys.Add(comparelogic::TagTextOf(file->AudioInfo.get(), tc.Tag));
        }
    }
}

void TSortKeys::BuildFolderKeys(const TCompareContext& ctx) {
    if (ctx.PathTable == nullptr)
        throw std::invalid_argument("folder order without a path table");
    const TStringArr& paths = *ctx.PathTable;
    FFolderSlot.assign(paths.size(), -1);
    FFolders = TCollationKeys(ctx.Text, 0);
    for (const TFileInfoType* file : FRecords) {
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
