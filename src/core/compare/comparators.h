#pragma once

#include "core/compare/textcollation.h"
#include "core/scan/columns.h"
#include "core/scan/filerecords.h"
#include "core/scan/pathtable.h"

#include <cstdint>

namespace kestrix {

// The fixed family of file orders; callers pick one by this value.
enum class TComparator : std::uint8_t {
    OrderByTime,
    OrderByFolder,
    OrderByNameAndFolder,
    OrderBySize,
    OrderBySizeAndName,
    OrderByCandidate,
    OrderByChecksum,
    OrderByMusicTags,
    OrderByBitRate,
};

// What a comparison needs besides the two records.
struct TCompareContext {
    TCompareContext(const TPathTable* pathTable = nullptr,
                    TKSXColumnSet compareColumns = DefaultMusicCompareColumns,
                    const QLocale& locale = QLocale())
        : PathTable(pathTable), CompareColumns(compareColumns), Text(locale) {}

    // Folders by PathInd; read by OrderByFolder only, which fails without it.
    const TPathTable* PathTable;
    // The music tags OrderByMusicTags compares (setting CompareColumns); other columns are ignored.
    TKSXColumnSet CompareColumns;
    // Text order of the locale given, by default the one that is the default when the context is made.
    TTextCollator Text;
};

// The comparator chosen by value. Negative puts Item1 first, positive Item2, 0 calls them equal.
// Keys marked "negated" in the order tables reverse with Descending, the others do not.
int CompareFiles(TComparator comparator, const TFileInfoType& Item1, const TFileInfoType& Item2,
                 bool Descending, const TCompareContext& ctx);

} // namespace kestrix
