#include "core/compare/bytecompare.h"
#include "support/descriptorlimit.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::TempTree;

const std::atomic<bool> NoStop{false};

class ByteCompareTest : public ::testing::Test {
protected:
    TempTree tree;

    TFileCompareArr Entries(const std::vector<std::pair<QString, QByteArray>>& files) {
        TFileCompareArr arr;
        for (const auto& [name, content] : files)
            arr.push_back({0, 99, tree.write(name, content), {}});
        return arr;
    }

    // Runs the comparison with the given buffer size and returns the subgroup numbers.
    std::vector<std::uint32_t> Compare(TFileCompareArr arr, std::size_t bufferSize, int* passes = nullptr) {
        std::vector<char> buffer(bufferSize);
        int count = 0;
        CompareFilesByteByByte(arr, buffer.data(), buffer.size(), NoStop, [&count] { ++count; });
        if (passes != nullptr)
            *passes = count;
        std::vector<std::uint32_t> numbers;
        for (const TFileCompare& e : arr)
            numbers.push_back(e.Crc32);
        return numbers;
    }
};

using Numbers = std::vector<std::uint32_t>;

// A = C and B = D (A differs from B only late), E equals none: subgroups in the order of their
// first entry, whatever the slice size, down to one byte per file.
TEST_F(ByteCompareTest, SubgroupsFollowTheirFirstEntry) {
    const QByteArray a(3000, 'a');
    QByteArray b = a;
    b[2500] = 'b';
    QByteArray e = a;
    e[0] = 'e';
    const auto arr = Entries({{u"A"_s, a}, {u"B"_s, b}, {u"C"_s, a}, {u"D"_s, b}, {u"E"_s, e}});
    for (const std::size_t size : {5u, 50u, 5000u, 1u << 20}) {
        EXPECT_EQ(Compare(arr, size), (Numbers{1, 2, 1, 2, 0})) << "buffer " << size;
    }
    const auto reordered = Entries({{u"E2"_s, e}, {u"B2"_s, b}, {u"A2"_s, a}, {u"D2"_s, b}, {u"C2"_s, a}});
    EXPECT_EQ(Compare(reordered, 64), (Numbers{0, 1, 2, 1, 2}));
}

// Many files of a few contents interleaved: the numbers are those of comparing every file with
// every later one (classes of equal content, numbered in the order of their first file), for
// slices that end before, at and after the bytes where contents part, and when the files cannot
// stay open (hash stages, then the lock step per class).
TEST_F(ByteCompareTest, ManyFilesNumberedAsByPairs) {
    std::vector<QByteArray> variants;
    for (int v = 0; v < 9; ++v) {
        QByteArray c(20000, 'x');
        if (v > 0)
            c[(v * 2311) % 20000] = static_cast<char>('a' + v);
        variants.push_back(c);
    }
    std::vector<std::pair<QString, QByteArray>> files;
    std::vector<int> variantOf;
    for (int i = 0; i < 120; ++i) {
        const int v = (i * 7 + i / 13) % 11; // variants 9 and 10 are unique contents
        variantOf.push_back(v);
        QByteArray c =
            v < 9 ? variants[static_cast<std::size_t>(v)] : QByteArray(400, static_cast<char>('0' + i % 10));
        if (v >= 9)
            c[i % 400] = static_cast<char>(i);
        files.emplace_back(u"f%1"_s.arg(i), c);
    }
    Numbers expected(files.size(), 0);
    std::uint32_t next = 1;
    for (std::size_t k = 0; k < files.size(); ++k) {
        for (std::size_t b = k + 1; b < files.size(); ++b) {
            if (expected[k] != 0 && expected[b] != 0)
                continue;
            if (files[k].second == files[b].second && expected[b] == 0) {
                if (expected[k] == 0)
                    expected[k] = next++;
                expected[b] = expected[k];
            }
        }
    }
    const auto arr = Entries(files);
    for (const std::size_t size : {120u, 120u * 50, 120u * 4000, 1u << 22})
        EXPECT_EQ(Compare(arr, size), expected) << "buffer " << size;
    const test::TDescriptorLimitGuard tight(64); // four files kept open at most
    ASSERT_TRUE(tight.Set());
    ASSERT_LT(ByteCompareKeepOpenLimit(), files.size());
    for (const std::size_t size : {120u, 1u << 22})
        EXPECT_EQ(Compare(arr, size), expected) << "hash stages, buffer " << size;
}

// Files differing only in their last byte both end with 0 after as many passes as the slices need
// to reach it; identical files take one more pass that reads nothing.
TEST_F(ByteCompareTest, LastByteDifferenceAndPassCount) {
    QByteArray x(1000, 'x');
    QByteArray y = x;
    y[999] = 'y';
    int passes = 0;
    EXPECT_EQ(Compare(Entries({{u"x"_s, x}, {u"y"_s, y}}), 200, &passes), (Numbers{0, 0}));
    EXPECT_EQ(passes, 10); // slices of 100 bytes
    EXPECT_EQ(Compare(Entries({{u"x1"_s, x}, {u"x2"_s, x}}), 200, &passes), (Numbers{1, 1}));
    EXPECT_EQ(passes, 11);
    EXPECT_EQ(Compare(Entries({{u"y1"_s, y}, {u"y2"_s, y}}), 2, &passes), (Numbers{1, 1}));
    EXPECT_EQ(passes, 1001); // one byte per file per pass
}

// A file that vanished, or was replaced by a FIFO or a link, gets 0; the others compare as usual.
TEST_F(ByteCompareTest, UnreadableFilesGetZero) {
    auto arr = Entries({{u"a"_s, "same"}, {u"gone"_s, "same"}, {u"b"_s, "same"}, {u"c"_s, "diff"}});
    QFile::remove(arr[1].FileName);
    EXPECT_EQ(Compare(arr, 8), (Numbers{1, 0, 1, 0}));
    tree.fifo(u"gone"_s);
    EXPECT_EQ(Compare(arr, 8), (Numbers{1, 0, 1, 0}));
    QFile::remove(arr[1].FileName);
    tree.symlink(arr[0].FileName, u"gone"_s);
    EXPECT_EQ(Compare(arr, 8), (Numbers{1, 0, 1, 0}));
}

TEST_F(ByteCompareTest, RangesAreBlankedInEverySlice) {
    QByteArray a(500, 'z');
    QByteArray b = a;
    for (int i = 95; i < 110; ++i)
        b[i] = 'q';
    auto arr = Entries({{u"a"_s, a}, {u"b"_s, b}});
    EXPECT_EQ(Compare(arr, 20), (Numbers{0, 0}));
    for (TFileCompare& e : arr)
        e.EXIFInfo = {{95, 15}};
    EXPECT_EQ(Compare(arr, 20), (Numbers{1, 1})); // slices of 10 bytes: the range spans two
}

// Many more files than may stay open at once: they are reopened each pass.
TEST_F(ByteCompareTest, LargeSubgroupsReopenFiles) {
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 300; ++i)
        files.emplace_back(u"f%1"_s.arg(i), QByteArray(700, i % 3 == 0 ? 'a' : 'b'));
    files.emplace_back(u"odd"_s, QByteArray(700, 'c'));
    const Numbers numbers = Compare(Entries(files), 301 * 7);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i % 3 == 0 ? 1u : 2u) << i;
    EXPECT_EQ(numbers.back(), 0u);
}

TEST_F(ByteCompareTest, StopEndsAfterThePass) {
    auto arr = Entries({{u"a"_s, QByteArray(1000, 'a')}, {u"b"_s, QByteArray(1000, 'a')}});
    std::atomic<bool> stop{false};
    char buffer[20];
    int passes = 0;
    CompareFilesByteByByte(arr, buffer, sizeof buffer, stop, [&] {
        if (++passes == 3)
            stop = true;
    });
    EXPECT_EQ(passes, 3);
}

} // namespace
} // namespace kestrix
