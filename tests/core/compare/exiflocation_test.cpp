/*
 * Tests JPEG marker parsing on files built from hand-made segments. GetExifLocation must return
 * the byte ranges of APP1 segments before the start of scan. WalkJpegSegments must report every
 * marker it meets up to and including the scan marker. IsJpegName must decide by extension alone.
 */
#include "core/compare/exiflocation.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::TempTree;

// Each int is truncated to a char, so 0xFF becomes the byte 0xFF.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// A marker segment with a length field and payload bytes up to that length.
QByteArray Segment(int marker, int length) {
    // The big-endian length counts its own two bytes, so the payload is length - 2. Segment(0xE1,
    // 0x10) is therefore 2 + 16 = 18 bytes.
    QByteArray s = Bytes({0xFF, marker, length >> 8, length & 0xFF});
    s.append(QByteArray(length - 2, '\x11'));
    return s;
}

const QByteArray Soi = Bytes({0xFF, 0xD8});
const QByteArray Sos = Segment(0xDA, 8);

// Each range is offset and length and covers marker plus segment. Two APP1 segments of 30 and 100
// give {2, 32}, then 34 plus the 18-byte E0 segment puts the next one at 52 with length 102.
TEST(ExifLocation, RangesOfTheApp1Segments) {
    const struct {
        const char* what;
        QByteArray content;
        TEXIFLocation expected;
    } cases[] = {
        {"one APP1 right after the start", Soi + Segment(0xE1, 0x10) + Sos, {{2, 18}}},
        {"two APP1 around another segment",
         Soi + Segment(0xE1, 30) + Segment(0xE0, 16) + Segment(0xE1, 100) + Sos,
         {{2, 32}, {52, 102}}},
        {"APP1 after the start of scan unseen", Soi + Segment(0xE1, 20) + Sos + Segment(0xE1, 20), {{2, 22}}},
        {"fill bytes before a marker", Soi + Bytes({0xFF, 0xFF, 0xFF}) + Segment(0xE1, 10) + Sos, {{5, 12}}},
        {"markers without length in between",
         Soi + Bytes({0xFF, 0x01, 0xFF, 0xD0}) + Segment(0xE1, 10) + Sos,
         {{6, 12}}},
        {"length 65534 wraps to 0 and is not kept",
         Soi + Segment(0xE1, 65534) + Segment(0xE1, 8) + Sos,
         {{65538, 10}}},
        {"length 65535 gives 1", Soi + Segment(0xE1, 65535) + Sos, {{2, 1}}},
        // A length read in full counts even when the segment runs past the end of the file.
        {"cut short inside a segment",
         Soi + Segment(0xE1, 20) + Segment(0xE1, 50).left(20),
         {{2, 22}, {24, 52}}},
        {"cut short inside a length field", Soi + Segment(0xE1, 20) + Segment(0xE1, 50).left(3), {{2, 22}}},
        {"file ends right after a segment", Soi + Segment(0xE1, 20), {{2, 22}}},
        {"no start of image", Bytes({0xFF, 0xD9}) + Segment(0xE1, 20), {}},
        {"one byte", Bytes({0xFF}), {}},
        {"empty", {}, {}},
    };
    TempTree tree;
    for (const auto& c : cases) {
        const QString p = tree.write(u"x.jpg"_s, c.content);
        // Ranges start filled with a dummy entry. The expected results show it is replaced, and
        // the return value is true only when a range was found.
        TEXIFLocation ranges{{99, 99}};
        EXPECT_EQ(GetExifLocation(p, ranges), !c.expected.empty()) << c.what;
        EXPECT_EQ(ranges, c.expected) << c.what;
    }
    // A missing file also empties the ranges and returns false.
    TEXIFLocation ranges{{1, 1}};
    EXPECT_FALSE(GetExifLocation(tree.path(u"missing.jpg"_s), ranges));
    EXPECT_TRUE(ranges.empty());
}

TEST(ExifLocation, WalkReportsEverySegmentUpToTheScan) {
    TempTree tree;
    // The reported length includes the two marker bytes (16 becomes 18). D0 has no length field
    // and counts as 2. The scan marker sits at 2 + 18 + 2 + 69 = 91, and the SOI after it is not
    // reported.
    const QString p =
        tree.write(u"w.jpg"_s, Soi + Segment(0xE0, 16) + Bytes({0xFF, 0xD0}) + Segment(0xDB, 67) + Sos + Soi);
    std::vector<std::tuple<int, int, std::int64_t>> seen;
    WalkJpegSegments(
        p, [&](std::uint8_t m, std::uint16_t len, std::int64_t off) { seen.emplace_back(m, len, off); });
    const std::vector<std::tuple<int, int, std::int64_t>> expected{
        {0xE0, 18, 2}, {0xD0, 2, 20}, {0xDB, 69, 22}, {0xDA, 10, 91}};
    EXPECT_EQ(seen, expected);
}

TEST(ExifLocation, JpegByNameOnly) {
    // The match ignores case and looks only at the final .jpg or .jpeg suffix, so a bare ".jpg"
    // counts.
    for (const char* yes : {"a.jpg", "B.JPG", "c.jpeg", "d.JpEg", ".jpg"})
        EXPECT_TRUE(IsJpegName(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"a.jpe", "b.jpg.txt", "cjpg", "d.png", "e.jfif"})
        EXPECT_FALSE(IsJpegName(QString::fromUtf8(no))) << no;
}

} // namespace
} // namespace kestrix
