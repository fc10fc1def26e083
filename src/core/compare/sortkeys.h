#pragma once

#include "core/compare/comparatorlogic.h"
#include "core/compare/comparators.h"
#include "core/compare/textcollation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestrix {

// The records of one sort, addressed by slot 0..n-1, with collation keys made once for exactly
// the texts the chosen comparator reads: names per record, folders per path-table entry in use,
// chosen tags per record. A comparison then never runs the collation itself, except for names
// in the checksum order: there the hot key (checksum, folder) decides nearly every comparison, so
// the few files of one checksum in one folder compare their names directly rather than a million
// keys being made for them.
class TSortKeys {
public:
    using Item = std::int32_t;

    TSortKeys(std::vector<const TFileInfoType*> records, TComparator comparator, const TCompareContext& ctx);
    // The records first[0..count-1], addressed without a table of pointers.
    TSortKeys(const TFileInfoType* first, std::int32_t count, TComparator comparator,
              const TCompareContext& ctx);

    std::int32_t size() const {
        return FBase != nullptr ? FCount : static_cast<std::int32_t>(FRecords.size());
    }
    const TFileInfoType& Rec(Item item) const {
        return FBase != nullptr ? FBase[item] : *FRecords[static_cast<std::size_t>(item)];
    }
    int Name(Item a, Item b) const {
        return FDirectNames ? FText->Compare(Rec(a).Name, Rec(b).Name) : FNames.Compare(Slot(a), Slot(b));
    }
    int Folder(Item a, Item b) const {
        const std::int32_t pa = Rec(a).PathInd, pb = Rec(b).PathInd;
        if (pa == pb)
            return 0;
        return FFolders.Compare(FFolderSlot[Slot(pa)], FFolderSlot[Slot(pb)]);
    }
    int Tag(comparelogic::TTagText tag, Item a, Item b) const {
        return FTags[static_cast<std::size_t>(tag)].Compare(Slot(a), Slot(b));
    }
    TKSXColumnSet Columns() const { return FColumns; }

    // An order-preserving image of the comparator's first key, the same for all items when there
    // is none: when two hot keys differ, the first keys differ the same way and decide. Every
    // comparator's first key turns with the descending flag.
    std::uint64_t Hot(Item item) const;

private:
    static std::size_t Slot(std::int32_t i) { return static_cast<std::size_t>(i); }
    void Build(const TCompareContext& ctx);
    void BuildFolderKeys(const TCompareContext& ctx);
    std::uint64_t MusicHot(Item item) const;

    std::vector<const TFileInfoType*> FRecords;
    const TFileInfoType* FBase = nullptr;
    std::int32_t FCount = 0;
    TComparator FComparator;
    const TTextCollator* FText;
    bool FDirectNames = false;
    TKSXColumnSet FColumns;
    TCollationKeys FNames;
    TCollationKeys FFolders;
    std::vector<std::int32_t> FFolderSlot;
    std::array<TCollationKeys, comparelogic::TagTextCount> FTags;
};

} // namespace kestrix
