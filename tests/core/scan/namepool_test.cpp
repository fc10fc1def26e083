#include "core/scan/namepool.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Names share blocks, yet each is a QString of its own: terminated, still there once the pool is
// gone, and changing one (also the last one of a block, which owns the block alone) leaves every
// neighbour as it was.
TEST(NamePool, NamesShareBlocksButBehaveAsTheirOwnStrings) {
    std::vector<QString> names;
    const QString longName(TNamePool::BlockChars, u'L');
    {
        TNamePool pool;
        for (int i = 0; i < 3000; ++i) // several blocks
            names.push_back(pool.Make(u"n%1-\u00e9"_s.arg(i)));
        names.push_back(pool.Make(longName));
        names.push_back(pool.Make(u""_s));
    }
    ASSERT_EQ(names.size(), 3002u);
    EXPECT_EQ(names[0].data_ptr().d_ptr(), names[1].data_ptr().d_ptr()) << "short names share a block";
    for (int i = 0; i < 3000; ++i) {
        const QString& n = names[static_cast<std::size_t>(i)];
        ASSERT_EQ(n, u"n%1-\u00e9"_s.arg(i));
        ASSERT_EQ(n.utf16()[n.size()], u'\0') << i;
    }
    EXPECT_EQ(names[3000], longName);
    EXPECT_TRUE(names[3001].isEmpty());

    names[10] += u"-longer"_s;
    names[10][0] = u'X';
    EXPECT_EQ(names[10], u"X10-\u00e9-longer"_s);
    EXPECT_EQ(names[11], u"n11-\u00e9"_s);
    // Drop every name but one of the first block: the survivor owns the block and may grow in it.
    QString survivor = names[5];
    names.clear();
    survivor += u"-grown-in-place"_s;
    EXPECT_EQ(survivor, u"n5-\u00e9-grown-in-place"_s);
}

} // namespace
} // namespace kestrix
