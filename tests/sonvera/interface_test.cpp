/*
 * Drives the exported per-family tag calls through the test Engine and checks how they behave. A
 * size call reports how many UTF-16 units each text needs, along with track, bit rate and
 * duration, and a call with buffers then fills in the texts. Results are 0 on success and 1 for an
 * unreadable or missing file or a null handle. They are -1 when a buffer is too short, and the
 * failing cases check that texts and numbers keep the caller's values. A null path reuses the last
 * file of that family's reader, and GetGenreName is checked for its range and byte counts.
 */
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QFile>
#include <unistd.h>
#include <vector>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// A small valid MP3 image with an ID3v2.3 tag: 128 kbit/s MPEG-1 Layer III, 44,100 Hz.
QByteArray TaggedMp3() {
    // TCON holds a genre number in parentheses before the name, and TRCK holds a track with its
    // total; the reads below expect Genre "Rock" and Track 3.
    const QByteArray tag =
        Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("Song")), TextFrame("TALB", QStringLiteral("Record")),
                     TextFrame("TPE1", QStringLiteral("Band")), TextFrame("TCON", QStringLiteral("(17)Rock")),
                     TextFrame("TYER", QStringLiteral("1999")), TextFrame("TRCK", QStringLiteral("3/12"))});
    // After the tag come 64,000 bytes of frames, which is 4 seconds at 128 kbit/s.
    return tag + MpegFrames(0xFFFB9000, 64000);
}

TEST(TagInterface, FirstCallReturnsCountsAndNumbersSecondCallTheTexts) {
    TempTree tree;
    const QString path = tree.write(QStringLiteral("a.mp3"), TaggedMp3());
    Engine engine;
    Counts counts;
    Tags numbers;
    ASSERT_EQ(engine.Sizes(Family::MPEG, path, counts, &numbers), 0);
    // Each count includes the terminating null: "Song" is 4 + 1 = 5 units, "Record" is 6 + 1 = 7,
    // and "Band", "Rock" and "1999" are 5 each.
    EXPECT_EQ(counts, (Counts{5, 7, 5, 5, 5}));
    EXPECT_EQ(numbers.Track, 3);
    EXPECT_EQ(numbers.BitRate, 128);
    // 64,000 bytes × 8 = 512,000 bits at 128,000 bit/s gives 4.0 s; only the frame bytes count,
    // not the tag.
    EXPECT_DOUBLE_EQ(numbers.Duration, 64000 * 8 / 128000.0);

    const Tags tags = engine.Read(Family::MPEG, path);
    EXPECT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Song");
    EXPECT_EQ(tags.Album, u"Record");
    EXPECT_EQ(tags.Artist, u"Band");
    // Only the name after "(17)" comes back.
    EXPECT_EQ(tags.Genre, u"Rock");
    EXPECT_EQ(tags.Year, u"1999");
}

TEST(TagInterface, InvalidFileReturnsOneAndWritesNothing) {
    TempTree tree;
    // 5,000 bytes of 'x' hold no frame sync, so the file is not valid MPEG.
    const QString path = tree.write(QStringLiteral("a.mp3"), QByteArray(5000, 'x'));
    Engine engine;
    // Sentinel values, so that any write to the counts or numbers shows up.
    Counts counts{-7, -7, -7, -7, -7};
    Tags numbers;
    numbers.Track = 99;
    numbers.BitRate = 99;
    numbers.Duration = 9.5;
    EXPECT_EQ(engine.Sizes(Family::MPEG, path, counts, &numbers), 1);
    EXPECT_EQ(counts, (Counts{-7, -7, -7, -7, -7}));
    EXPECT_EQ(numbers.Track, 99);
    EXPECT_EQ(numbers.BitRate, 99);
    EXPECT_EQ(numbers.Duration, 9.5);
}

TEST(TagInterface, BufferOneCharacterShortReturnsMinusOneAndCopiesNothing) {
    TempTree tree;
    const QString path = tree.write(QStringLiteral("a.mp3"), TaggedMp3());
    Engine engine;
    Counts counts;
    ASSERT_EQ(engine.Sizes(Family::MPEG, path, counts), 0);

    std::vector<char16_t> title(std::size_t(counts.Title), u'#'), album(std::size_t(counts.Album), u'#');
    // The title gets 4 units instead of the 5 that "Song" and its null need.
    Counts passed{counts.Title - 1, counts.Album, 0, 0, 0};
    double duration = -1;
    std::int32_t track = -1, bitRate = -1;
    // Artist, genre and year have null buffers: their zero counts do not matter.
    const std::int32_t result =
        MPEGTags(engine.Handle(), nullptr, &duration, &track, &bitRate, title.data(), album.data(), nullptr,
                 nullptr, nullptr, &passed.Title, &passed.Album, &passed.Artist, &passed.Genre, &passed.Year);
    // -1 rejects the whole call: the counts come back as the needed sizes, but no text is copied,
    // not even into the album buffer that was big enough, and duration, track and bit rate stay at
    // -1.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(passed, counts) << "all five counts are written";
    EXPECT_EQ(std::u16string(title.begin(), title.end()), std::u16string(title.size(), u'#'));
    EXPECT_EQ(std::u16string(album.begin(), album.end()), std::u16string(album.size(), u'#'));
    EXPECT_EQ(duration, -1);
    EXPECT_EQ(track, -1);
    EXPECT_EQ(bitRate, -1);

    // The same buffers at their full size succeed.
    std::vector<char16_t> fullTitle(std::size_t(counts.Title));
    // The album buffer from the failed call is reused; it still holds only '#', so the check below
    // shows the copy happens now.
    passed = Counts{counts.Title, counts.Album, 0, 0, 0};
    EXPECT_EQ(MPEGTags(engine.Handle(), nullptr, &duration, &track, &bitRate, fullTitle.data(), album.data(),
                       nullptr, nullptr, nullptr, &passed.Title, &passed.Album, &passed.Artist, &passed.Genre,
                       &passed.Year),
              0);
    // A string built from the raw pointer stops at the first null, so this also checks that a
    // terminator was written within the 5 units.
    EXPECT_EQ(std::u16string(fullTitle.data()), u"Song");
    EXPECT_EQ(std::u16string(album.data()), u"Record");
}

TEST(TagInterface, NullPathReusesTheLastFileOfThatReaderOnly) {
    TempTree tree;
    const QString path = tree.write(QStringLiteral("a.mp3"), TaggedMp3());
    Engine engine;
    Counts counts;
    double duration = 0;
    std::int32_t track = 0, bitRate = 0;
    // Nothing read yet: the reader holds no valid file.
    EXPECT_EQ(MPEGTags(engine.Handle(), nullptr, &duration, &track, &bitRate, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &counts.Title, &counts.Album, &counts.Artist, &counts.Genre,
                       &counts.Year),
              1);
    // After this success the MPEG reader holds a.mp3, while the FLAC reader below still has
    // nothing.
    ASSERT_EQ(engine.Sizes(Family::MPEG, path, counts), 0);
    // Another family's reader is untouched by the MPEG read.
    EXPECT_EQ(FLACTags(engine.Handle(), nullptr, &duration, &track, &bitRate, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &counts.Title, &counts.Album, &counts.Artist, &counts.Genre,
                       &counts.Year),
              1);
    // A file that fails replaces the results: the null path then finds nothing valid.
    const QString broken = tree.write(QStringLiteral("b.mp3"), QByteArray(3, 'x'));
    // Three bytes are too short for any frame, so this read fails and replaces what a.mp3 left.
    EXPECT_EQ(engine.Sizes(Family::MPEG, broken, counts), 1);
    EXPECT_EQ(MPEGTags(engine.Handle(), nullptr, &duration, &track, &bitRate, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &counts.Title, &counts.Album, &counts.Artist, &counts.Genre,
                       &counts.Year),
              1);
}

TEST(TagInterface, MissingFileAndNullHandleReturnOne) {
    Engine engine;
    Counts counts;
    EXPECT_EQ(engine.Sizes(Family::OggVorbis, QStringLiteral("/nonexistent/sonvera.ogg"), counts), 1);
    double duration = 0;
    std::int32_t track = 0, bitRate = 0;
    const std::u16string path = u"/nonexistent.mp3";
    // A null handle gives 1 even when a path is passed.
    EXPECT_EQ(MPEGTags(nullptr, path.c_str(), &duration, &track, &bitRate, nullptr, nullptr, nullptr, nullptr,
                       nullptr, &counts.Title, &counts.Album, &counts.Artist, &counts.Genre, &counts.Year),
              1);
}

TEST(TagInterface, NonAsciiPathIsFound) {
    TempTree tree;
    // The folder name holds a character outside the Basic Multilingual Plane, which takes a
    // surrogate pair in UTF-16, and the file name holds accented letters.
    const QString path = tree.write(QStringLiteral("Mus\u00EFk \U0001F3B5/\u00E9t\u00E9.mp3"), TaggedMp3());
    Engine engine;
    EXPECT_EQ(engine.Read(Family::MPEG, path).Title, u"Song");
}

// Names that are not UTF-8 arrive with each stray byte as U+DC80 to U+DCFF.
TEST(TagInterface, NameBytesThatAreNotUtf8AreReachable) {
    TempTree tree;
    tree.write(QStringLiteral("a.mp3"), TaggedMp3());
    // encodeName gives the folder in the local 8-bit form that the POSIX calls below take.
    const std::string folder = QFile::encodeName(tree.path()).toStdString();
    // 0xFF and 0x80 cannot stand alone in UTF-8, so the reader can reach this name only as U+DCFF
    // followed by U+DC80.
    const std::string rawName = folder + "/bad-\xff\x80.mp3";
    ASSERT_EQ(::rename((folder + "/a.mp3").c_str(), rawName.c_str()), 0);
    // Another name whose bytes a lone U+DC41 would reach if the low surrogates were mapped too.
    ASSERT_EQ(::link(rawName.c_str(), (folder + "/bad-A.mp3").c_str()), 0);

    const std::u16string base = tree.path().toStdU16String() + u"/bad-";
    const struct {
        std::u16string tail;
        std::int32_t result;
    } cases[] = {
        {u"\xDCFF\xDC80.mp3", 0},
        {u"\xDCFF\xDC81.mp3", 1},       // a different name
        {u"\xDC41.mp3", 1},             // below U+DC80: not a byte the program escapes
        {u"\xD800.mp3", 1},             // a lone high surrogate
        {u"\xDCFF\xDC80.mp3\xDBFF", 1}, // a high surrogate cut off at the end
    };
    Engine engine;
    for (const auto& c : cases) {
        const std::u16string path = base + c.tail;
        Counts counts;
        double duration = 0;
        std::int32_t track = 0, bitRate = 0;
        // Only the exact escaped name returns 0 and gives the tag's track of 3; every other case
        // returns 1.
        EXPECT_EQ(MPEGTags(engine.Handle(), path.c_str(), &duration, &track, &bitRate, nullptr, nullptr,
                           nullptr, nullptr, nullptr, &counts.Title, &counts.Album, &counts.Artist,
                           &counts.Genre, &counts.Year),
                  c.result)
            << QString::fromStdU16String(c.tail).toStdString();
        if (c.result == 0) {
            EXPECT_EQ(track, 3);
        }
        // A path that names no file leaves nothing for a following null path.
        EXPECT_EQ(MPEGTags(engine.Handle(), nullptr, &duration, &track, &bitRate, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &counts.Title, &counts.Album, &counts.Artist, &counts.Genre,
                           &counts.Year),
                  c.result);
    }
    // Qt cannot name these files to remove them with the folder.
    ::unlink(rawName.c_str());
    ::unlink((folder + "/bad-A.mp3").c_str());
}

// Counts here are in bytes of UTF-16 including the null. "Blues" is 5 + 1 = 6 units, or 12 bytes,
// so 0 or 11 fails and reports 12, while 12 or more succeeds and leaves the count as passed.
// Numbers outside 0 to 147 fail and set the count to 0. "Synthpop" needs 9 units, exactly the 18
// bytes given.
TEST(GetGenreName, NumbersOutOfRangeAndByteCounts) {
    const struct {
        std::int32_t number;
        std::int32_t byteCountIn;
        bool result;
        std::int32_t byteCountOut;
        std::u16string text;
    } cases[] = {
        {-1, 100, false, 0, u""},
        {148, 100, false, 0, u""},
        {0, 0, false, 12, u""},
        {0, 11, false, 12, u""},
        {0, 12, true, 12, u"Blues"},
        {0, 100, true, 100, u"Blues"},
        {17, 100, true, 100, u"Rock"},
        {147, 18, true, 18, u"Synthpop"},
        {127, 100, true, 100, u"Drum & Bass"},
    };
    for (const auto& c : cases) {
        // Filling with '#' lets a failed call show that nothing was copied.
        std::vector<char16_t> buffer(64, u'#');
        std::int32_t byteCount = c.byteCountIn;
        EXPECT_EQ(GetGenreName(c.number, buffer.data(), &byteCount), c.result) << c.number;
        EXPECT_EQ(byteCount, c.byteCountOut) << c.number;
        if (c.result)
            EXPECT_EQ(std::u16string(buffer.data()), c.text);
        else
            EXPECT_EQ(buffer[0], u'#') << "nothing copied for " << c.number;
    }
}

// With no buffer and a count of 0 the call fails but reports the size it needs; more than 2 bytes
// means a name of at least one character besides the null.
TEST(GetGenreName, EveryNumberHasAName) {
    for (std::int32_t number = 0; number < 148; ++number) {
        std::int32_t byteCount = 0;
        EXPECT_FALSE(GetGenreName(number, nullptr, &byteCount));
        EXPECT_GT(byteCount, 2) << number;
    }
}

} // namespace
} // namespace sonvera::test
