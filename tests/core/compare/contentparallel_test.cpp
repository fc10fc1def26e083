#include "contentfixture.h"

#include <gtest/gtest.h>
#include <random>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::ContentOptions;
using test::ContentRun;
using test::SeenGroup;
using test::TempTree;

QByteArray RandomBytes(qsizetype n, std::mt19937& gen) {
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(gen());
    return b;
}

// Equal size, equal CRC-32, different content: never one group in CRC32 mode. The file equal to
// one of them still groups with it, showing the shared CRC-32. Small files and files above one
// block (collision after the first block) alike.
TEST(ContentCollision, EqualCrcWithOtherContentIsSplit) {
    std::mt19937 gen(42);
    for (const qsizetype size : {1000, 200000}) {
        TempTree tree;
        const QByteArray a = RandomBytes(size, gen);
        QByteArray b = a;
        b[size - 10] = static_cast<char>(~b[size - 10]);
        b = test::ForgeCrc(b, size - 8, test::CrcOf(a));
        ASSERT_EQ(test::CrcOf(a), test::CrcOf(b));
        ASSERT_NE(a, b);
        tree.write(u"1-a"_s, a);
        tree.write(u"2-b"_s, b);

        ContentRun pair;
        test::Search(pair, ContentOptions({tree.path()}, TCompareMode::cmCRC32), tree.root());
        EXPECT_TRUE(pair.Groups.empty()) << size;

        tree.write(u"3-a-copy"_s, a);
        tree.write(u"4-b-copy"_s, b);
        for (const int threads : {1, 2}) {
            ContentRun run;
            test::Search(run, ContentOptions({tree.path()}, TCompareMode::cmCRC32, threads), tree.root());
            const std::vector<SeenGroup> expected{
                {1, size, test::CrcOf(a), {u"1-a"_s, u"3-a-copy"_s}},
                {2, size, test::CrcOf(a), {u"2-b"_s, u"4-b-copy"_s}},
            };
            EXPECT_EQ(run.Groups, expected) << size;
            EXPECT_EQ(run.Outcome.DuplicateText, u"2 + 2"_s);
        }
    }
}

// A tree with many size groups, first blocks shared by files that differ later, groups across
// folders, hard links and empty files: every thread count gives the same result list, number for
// number, and the byte comparison finds the same groups as the checksums.
TEST(ContentThreads, SameResultsOnAnyNumberOfThreads) {
    TempTree tree;
    std::mt19937 gen(7);
    const qsizetype sizes[] = {0, 1, 17, 4096, 65521, 65522, 70000, 300000};
    std::vector<QByteArray> contents[std::size(sizes)];
    for (std::size_t s = 0; s < std::size(sizes); ++s) {
        const QByteArray head = RandomBytes(sizes[s], gen);
        for (int v = 0; v < 4; ++v) {
            QByteArray c = head;
            if (!c.isEmpty())
                c[c.size() - 1 - v * 7 % c.size()] = static_cast<char>(v);
            contents[s].push_back(c);
        }
    }
    for (int i = 0; i < 240; ++i) {
        const std::size_t s = gen() % std::size(sizes);
        const QString name = u"d%1/f%2%3"_s.arg(gen() % 6).arg(i).arg(i % 5 == 0 ? u".JPG"_s : QString());
        tree.write(name, contents[s][gen() % 4]);
        if (i % 37 == 0)
            tree.hardlink(name, name + u"-link"_s);
    }
    for (const bool exif : {false, true}) {
        std::vector<std::vector<SeenGroup>> results;
        std::vector<std::int64_t> totals;
        for (const TCompareMode mode : {TCompareMode::cmCRC32, TCompareMode::cmByteByByte})
            for (const int threads : {1, 2, 5}) {
                TSearchOptions options = ContentOptions({tree.path()}, mode, threads);
                options.ExcludeEXIFTags = exif;
                ContentRun run;
                test::Search(run, options, tree.root());
                results.push_back(run.Groups);
                totals.push_back(run.State.OrigSizeTotal * 1000003 + run.State.DupSizeTotal);
            }
        ASSERT_GT(results[0].size(), 10u);
        for (std::size_t r : {1u, 2u})
            EXPECT_EQ(results[r], results[0]) << "crc32 threads " << r;
        for (std::size_t r : {4u, 5u})
            EXPECT_EQ(results[r], results[3]) << "bytes threads " << r;
        const auto sets = [](std::vector<SeenGroup> groups) {
            std::vector<QStringList> files;
            for (SeenGroup& g : groups) {
                g.Files.sort();
                files.push_back(g.Files);
            }
            std::sort(files.begin(), files.end());
            return files;
        };
        EXPECT_EQ(sets(results[3]), sets(results[0]));
        for (const std::int64_t t : totals)
            EXPECT_EQ(t, totals[0]);
    }
}

} // namespace
} // namespace kestrix
