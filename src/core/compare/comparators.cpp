/*
 * Compares two file records by one chosen comparator, running the shared comparator logic over a
 * source that reads the records directly and compares texts through the context's collator.
 */
#include "core/compare/comparators.h"

#include "core/compare/comparatorlogic.h"

#include <stdexcept>

namespace kestrix {

namespace {

using namespace comparelogic;

// Two records compared as they are, texts through the collator.
class DirectSource {
public:
    using Item = const TFileInfoType*;

    explicit DirectSource(const TCompareContext& ctx) : FCtx(ctx) {}

    const TFileInfoType& Rec(Item item) const { return *item; }
    int Name(Item a, Item b) const { return FCtx.Text.Compare(a->Name, b->Name); }
    int Folder(Item a, Item b) const {
        // Folder order needs the path table; without one this throws rather than returning an
        // order.
        if (FCtx.PathTable == nullptr)
            throw std::invalid_argument("folder order without a path table");
        // One path index means one folder, so the text comparison is skipped.
        if (a->PathInd == b->PathInd)
            return 0;
        return FCtx.Text.Compare(FolderOf(*a), FolderOf(*b));
    }
    int Tag(TTagText tag, Item a, Item b) const {
        return FCtx.Text.Compare(TagTextOf(a->AudioInfo.get(), tag), TagTextOf(b->AudioInfo.get(), tag));
    }
    TKSXColumnSet Columns() const { return FCtx.CompareColumns; }

private:
    // Built per comparison: sorts of more than a few records read keys made once per folder.
    QString FolderOf(const TFileInfoType& file) const {
        // A negative index would wrap to a huge unsigned index, so it is rejected here.
        if (file.PathInd < 0)
            throw std::out_of_range("path index below zero");
        return FCtx.PathTable->at(static_cast<std::size_t>(file.PathInd));
    }

    const TCompareContext& FCtx;
};

} // namespace

int CompareFiles(TComparator comparator, const TFileInfoType& Item1, const TFileInfoType& Item2,
                 bool Descending, const TCompareContext& ctx) {
    const DirectSource source(ctx);
    // Records are passed by address, matching DirectSource::Item.
    return WithComparator(comparator, source, Descending, [&](auto cmp) { return cmp(&Item1, &Item2); });
}

} // namespace kestrix
