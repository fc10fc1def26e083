#include "core/compare/runsort.h"
#include "core/compare/sortfixtures.h"
#include "core/compare/sorting.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

std::vector<std::int32_t> Ids(const TFileList& files) {
    std::vector<std::int32_t> ids;
    for (const TFileInfoType& f : files)
        ids.push_back(f.DuplicateNum);
    return ids;
}

// The short-range sort of the comparison gives exactly SortFileList's order, also where the
// comparator calls two files equal (one name in two cases in one folder), on sub-ranges of a list.
TEST(SortRun, SameOrderAsSortFileList) {
    const TCompareContext ctx{&test::FixturePaths(), test::AllMusicTags};
    for (const std::size_t n : {2u, 3u, 15u, 16u, 17u, 31u, 32u, 33u, 60u})
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const TFileList input = test::RandomFiles(n + 4, seed * 1000 + static_cast<std::uint32_t>(n));
            for (const TComparator c : {TComparator::OrderByChecksum, TComparator::OrderByCandidate})
                for (const bool desc : {false, true}) {
                    TFileList expected = input;
                    TFileList actual = input;
                    SortFileList(expected, 2, static_cast<int>(n) + 1, desc, c, ctx);
                    SortRun(actual, 2, static_cast<int>(n) + 1, desc, c, ctx);
                    ASSERT_EQ(Ids(actual), Ids(expected)) << "n " << n << " seed " << seed;
                }
        }
}

} // namespace
} // namespace kestrix
