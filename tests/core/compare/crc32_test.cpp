/*
 * Tests the CRC-32 routines. The table update and the fast update are checked against the standard
 * check value and against each other, including unaligned starts and piecewise feeding. The file
 * checksum functions are then checked on real files: whole file and first block, blanked ranges
 * across block boundaries, the strong hash, and paths that must not be read. The fixture
 * cross-checks the free functions against TChecksummer on every file it reads.
 */
#include "core/compare/crc32.h"
#include "core/compare/filechecksum.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <random>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::TempTree;

// Passed as the stop flag; it is false, so no read in these tests is cancelled.
const std::atomic<bool> NoStop{false};

// Seeded generator, so every run writes the same bytes.
QByteArray RandomBytes(qsizetype n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(gen());
    return b;
}

// UpdateCrc32 takes a 16-bit length, so data is fed in chunks of at most 65521, e.g. 70000 bytes
// as 65521 + 4479. The same figure is the block size the file tests use for the first block.
std::uint32_t TableCrc(const QByteArray& data) {
    std::uint32_t crc = Crc32Preset;
    for (qsizetype at = 0; at < data.size(); at += 65521) {
        const auto n = static_cast<std::uint16_t>(std::min<qsizetype>(65521, data.size() - at));
        UpdateCrc32(data.constData() + at, n, crc);
    }
    return ~crc;
}

TEST(Crc32, CheckValueOfIsoHdlc) {
    std::uint32_t crc = Crc32Preset;
    UpdateCrc32("123456789", 9, crc);
    EXPECT_EQ(~crc, 0xCBF43926u);
    std::uint32_t fast = Crc32Preset;
    UpdateCrc32Fast("123456789", 9, fast);
    EXPECT_EQ(~fast, 0xCBF43926u);
}

// The fast method at every length around its internal block sizes and at odd start addresses,
// also fed in pieces, gives the table's value.
TEST(Crc32, FastEqualsTable) {
    const QByteArray data = RandomBytes(70000, 7);
    for (const qsizetype offset : {0, 1, 3, 7})
        for (const qsizetype length : {0, 1, 15, 16, 63, 64, 65, 255, 256, 1023, 4096, 65521, 69990}) {
            const QByteArray part = data.mid(offset, length);
            std::uint32_t fast = Crc32Preset;
            UpdateCrc32Fast(data.constData() + offset, static_cast<std::size_t>(length), fast);
            ASSERT_EQ(~fast, TableCrc(part)) << "offset " << offset << " length " << length;
            std::uint32_t pieces = Crc32Preset;
            // Feeding 1000-byte pieces through the same running value must end at the one-call
            // result. The comparison is on the raw, uninverted state.
            for (qsizetype at = 0; at < length; at += 1000)
                UpdateCrc32Fast(part.constData() + at,
                                static_cast<std::size_t>(std::min<qsizetype>(1000, length - at)), pieces);
            ASSERT_EQ(pieces, fast);
        }
}

class FileChecksumTest : public ::testing::Test {
protected:
    TempTree tree;
    TChecksummer sum;

    // CRC-32 of the whole file and of its first block, by both routes, which must agree.
    std::pair<std::uint32_t, std::uint32_t> Crcs(const QString& path, const TEXIFLocation& ranges) {
        const auto whole = GetFileCrc32(path, ranges, NoStop);
        const auto first = GetFirstBlockCrc32(path, ranges, NoStop);
        EXPECT_TRUE(whole && first);
        const auto digest = sum.WholeFile(TChecksummer::ByPath(path), ranges, NoStop);
        EXPECT_TRUE(digest);
        EXPECT_EQ(digest->Crc32, *whole);
        return {whole.value_or(0), first.value_or(0)};
    }
};

// An empty file yields an engaged value of 0, not an empty optional.
TEST_F(FileChecksumTest, EmptyFileHasChecksumZero) {
    const QString p = tree.write(u"empty"_s, {});
    EXPECT_EQ(GetFileCrc32(p, {}, NoStop), 0u);
    EXPECT_EQ(GetFirstBlockCrc32(p, {}, NoStop), 0u);
}

TEST_F(FileChecksumTest, WholeFileEqualsTableAcrossBlocks) {
    // Three full blocks plus 17 bytes, so the last block is partial and the first block is exactly
    // the first 65521 bytes.
    const QByteArray data = RandomBytes(3 * 65521 + 17, 11);
    const QString p = tree.write(u"f"_s, data);
    EXPECT_EQ(GetFileCrc32(p, {}, NoStop), TableCrc(data));
    EXPECT_EQ(GetFirstBlockCrc32(p, {}, NoStop), TableCrc(data.left(65521)));
}

// Bytes 2 … 101 are blanked: changing them changes nothing, changing byte 1 or byte 102 does.
TEST_F(FileChecksumTest, RangesAreBlankedExactly) {
    const TEXIFLocation ranges{{2, 100}};
    const QByteArray base = RandomBytes(5000, 3);
    const auto reference = Crcs(tree.write(u"base"_s, base), ranges);
    for (const int at : {2, 50, 101}) {
        QByteArray changed = base;
        changed[at] = static_cast<char>(~changed[at]);
        EXPECT_EQ(Crcs(tree.write(u"in"_s, changed), ranges), reference) << "byte " << at;
    }
    for (const int at : {1, 102}) {
        QByteArray changed = base;
        changed[at] = static_cast<char>(~changed[at]);
        const auto crcs = Crcs(tree.write(u"out"_s, changed), ranges);
        EXPECT_NE(crcs.first, reference.first) << "byte " << at;
        EXPECT_NE(crcs.second, reference.second) << "byte " << at;
    }
    QByteArray zeroed = base;
    // Blanking must equal zero-filling: the zeroed file with no ranges gives the same pair as the
    // original with ranges.
    zeroed.replace(2, 100, QByteArray(100, '\0'));
    EXPECT_EQ(Crcs(tree.write(u"zeroed"_s, zeroed), {}), reference);
}

// A range across the end of the first block is blanked in both blocks, in every reading route,
// also when the checksum goes on from the first block.
TEST_F(FileChecksumTest, RangeStraddlingBlocksIsBlankedInBoth) {
    // 65500 + 60 = 65560 crosses the block end at 65521. Byte 65510 lies in the first block and
    // byte 65530 in the second.
    const TEXIFLocation ranges{{65500, 60}, {200000, 1000}}; // the second lies beyond the file
    const QByteArray base = RandomBytes(150000, 5);
    QByteArray changed = base;
    changed[65510] = static_cast<char>(~changed[65510]);
    changed[65530] = static_cast<char>(~changed[65530]);
    const QString a = tree.write(u"a"_s, base);
    const QString b = tree.write(u"b"_s, changed);
    EXPECT_EQ(Crcs(a, ranges), Crcs(b, ranges));
    // Without ranges the two files differ, so the equality above is due to blanking alone.
    EXPECT_NE(GetFileCrc32(a, {}, NoStop), GetFileCrc32(b, {}, NoStop));

    const auto firstA = sum.FirstBlock(TChecksummer::ByPath(a), ranges);
    const auto firstB = sum.FirstBlock(TChecksummer::ByPath(b), ranges);
    ASSERT_TRUE(firstA && firstB);
    EXPECT_EQ(firstA->Crc32, *GetFirstBlockCrc32(a, ranges, NoStop));
    // RestOfFile continues from the FirstBlock digest and must reach the same CRC as reading the
    // whole file at once.
    const auto restA = sum.RestOfFile(TChecksummer::ByPath(a), ranges, *firstA, NoStop);
    const auto restB = sum.RestOfFile(TChecksummer::ByPath(b), ranges, *firstB, NoStop);
    ASSERT_TRUE(restA && restB);
    EXPECT_EQ(restA->Crc32, *GetFileCrc32(a, ranges, NoStop));
    EXPECT_EQ(restA->Strong, restB->Strong);
}

// The strong hash depends on content and not on the file name. Flipping only the last of 200000
// bytes changes it.
TEST_F(FileChecksumTest, StrongHashTellsApartWhatItCovers) {
    const QByteArray base = RandomBytes(200000, 9);
    QByteArray late = base;
    late[199999] = static_cast<char>(~late[199999]);
    const auto whole = [&](const QByteArray& data, const char16_t* name) {
        const auto d =
            sum.WholeFile(TChecksummer::ByPath(tree.write(QString::fromUtf16(name), data)), {}, NoStop);
        EXPECT_TRUE(d);
        return d.value_or(TFileDigest{});
    };
    EXPECT_EQ(whole(base, u"x1").Strong, whole(base, u"x2").Strong);
    EXPECT_NE(whole(base, u"x3").Strong, whole(late, u"x4").Strong);
}

// Missing files, links, FIFOs and folders are not read; a FIFO does not block the open.
TEST_F(FileChecksumTest, WhatCannotBeReadHasNoChecksum) {
    const QString target = tree.write(u"target"_s, "content");
    const QString paths[] = {tree.path(u"missing"_s), tree.symlink(target, u"link"_s), tree.fifo(u"fifo"_s),
                             tree.mkdir(u"folder"_s)};
    for (const QString& p : paths) {
        EXPECT_FALSE(GetFileCrc32(p, {}, NoStop)) << p.toStdString();
        EXPECT_FALSE(GetFirstBlockCrc32(p, {}, NoStop)) << p.toStdString();
        EXPECT_FALSE(sum.WholeFile(TChecksummer::ByPath(p), {}, NoStop)) << p.toStdString();
        EXPECT_FALSE(sum.FirstBlock(TChecksummer::ByPath(p), {})) << p.toStdString();
    }
}

// A 1000-byte file is shorter than one block, and TChecksummer gives it no first-block digest.
TEST_F(FileChecksumTest, FirstBlockOfAFileThatShrankIsUnreadable) {
    const QString p = tree.write(u"short"_s, RandomBytes(1000, 1));
    EXPECT_FALSE(sum.FirstBlock(TChecksummer::ByPath(p), {}));
}

} // namespace
} // namespace kestrix
