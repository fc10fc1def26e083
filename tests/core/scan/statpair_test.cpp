#include "core/scan/statpair.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Listings one after another through one pair, long and short, each left at another point (as a
// stop leaves one): every entry taken has its own file's facts, and a listing left early does not
// disturb the next one.
TEST(StatPair, EachAwaitedEntryHasItsOwnFactsAlsoAfterAListingLeftEarly) {
    const test::TempTree tree;
    constexpr std::size_t Files = TStatPair::MaxEntries;
    for (std::size_t i = 0; i < Files; ++i)
        tree.writeSized(u"f"_s + QString::number(i), static_cast<qint64>(i) + 1);
    const TUniqueFd folder = OpenFolder(tree.path());
    ASSERT_TRUE(folder.valid());
    struct TCase {
        std::size_t Count;
        std::size_t Taken;
    };
    TStatPair pair;
    for (const TCase c :
         {TCase{Files, Files}, TCase{Files, 0}, TCase{1000, 5}, TCase{10, 10}, TCase{700, 33},
          TCase{TStatPair::ShareFrom, TStatPair::ShareFrom}, TCase{1000, 999}, TCase{Files, Files}}) {
        SCOPED_TRACE(testing::Message() << c.Count << " entries, " << c.Taken << " taken");
        std::vector<TDirEntry> entries(c.Count);
        std::vector<TDirEntry*> pointers;
        for (std::size_t i = 0; i < c.Count; ++i) {
            entries[i].RawName = "f" + std::to_string(Files - 1 - i); // sizes counting down
            pointers.push_back(&entries[i]);
        }
        const TStatScope stating(pair, folder.get(), pointers);
        for (std::size_t i = 0; i < c.Taken; ++i) {
            pair.Await(i);
            ASSERT_TRUE(entries[i].Stated && !entries[i].StatFailed) << i;
            ASSERT_EQ(entries[i].Size, static_cast<std::int64_t>(Files - i)) << i;
        }
    }
    std::vector<TDirEntry*> tooMany(Files + 1);
    EXPECT_THROW(pair.Start(folder.get(), tooMany), std::length_error);
}

} // namespace
} // namespace kestrix
