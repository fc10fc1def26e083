/*
 * Checks the RealMedia reader on files assembled with RmFile, RmChunk and RmContent and on one
 * made by ffmpeg. Title and artist come from the first two texts of the CONT chunk. Eight-bit text
 * is decoded as UTF-8 when it is valid and as Latin-1 otherwise. A file whose chunk chain or
 * content chunk cannot be read gives Result 1. Properties and Data are shared chunks that the
 * tests place around the content chunk.
 */
#include "support/containerbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QFile>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// Together with its 10-byte header, this PROP chunk is 50 bytes of which 40 are zeros.
const QByteArray Properties = RmChunk("PROP", QByteArray(40, '\0'));
const QByteArray Data = RmChunk("DATA", QByteArray(5000, '\x33'));

TEST(RealMedia, ContentChunkGivesTitleAndAuthorOnly) {
    TempTree tree;
    const QString path =
        tree.write(QStringLiteral("a.rm"),
                   RmFile({Properties, RmContent("Title", "Author \xC3\xA9", "(c)", "Note"), Data}));
    Engine engine;
    Counts counts;
    Tags numbers;
    // Track, bit rate and duration start at -5, so the zeros expected below show that Sizes wrote
    // them.
    numbers.Track = numbers.BitRate = -5;
    numbers.Duration = -5;
    ASSERT_EQ(engine.Sizes(Family::RealMedia, path, counts, &numbers), 0);
    EXPECT_EQ(counts, (Counts{6, 1, 9, 1, 1}));
    EXPECT_EQ(numbers.Track, 0);
    EXPECT_EQ(numbers.BitRate, 0);
    EXPECT_EQ(numbers.Duration, 0);
    const Tags tags = engine.Read(Family::RealMedia, path);
    EXPECT_EQ(tags.Title, u"Title");
    EXPECT_EQ(tags.Artist, u"Author \u00E9");
    EXPECT_EQ(tags.Album, u"");
    EXPECT_EQ(tags.Genre, u"");
    EXPECT_EQ(tags.Year, u"");
}

TEST(RealMedia, EightBitTextIsUtf8WhenValidElseLatin1) {
    TempTree tree;
    // The file has only a CONT chunk. "Caf\xE9" is not valid UTF-8 and is read as Latin-1 "Café",
    // while "\xE6\x9D\xB1" is one valid three-byte sequence giving U+6771.
    const QString path =
        tree.write(QStringLiteral("a.rm"), RmFile({RmContent("Caf\xE9", "\xE6\x9D\xB1", "", "")}));
    const Tags tags = Engine().Read(Family::RealMedia, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Caf\u00E9");
    EXPECT_EQ(tags.Artist, u"\u6771");
}

TEST(RealMedia, FilesWithoutAReadableContentChunk) {
    QByteArray cutContent = RmFile({Properties, RmContent("Title", "Author", "", "")});
    // The content body is 19 bytes: lengths and texts of "Title" and "Author", then two zero
    // lengths. Chopping 5 bytes removes both zero lengths and the final 'r', so Author's declared
    // 6 bytes overrun the file.
    cutContent.chop(5);
    // ".RA\xFD" replaces the .RMF identifier. An .RMF chunk with 4 body bytes lacks room for its
    // two 32-bit fields. The PROP chunk's declared size of 4 is below the 10 bytes of its own
    // header.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"no CONT chunk", RmFile({Properties, Data})},
        {"wrong first chunk", QByteArray(".RA\xFD") + RmFile({RmContent("T", "A", "", "")}).mid(4)},
        {"file header too short", RmChunk(".RMF", QByteArray(4, 0)) + RmContent("T", "A", "", "")},
        {"chunk size below its header",
         RmFile(
             {RmChunk("PROP", {}).replace(4, 4, QByteArray("\0\0\0\x04", 4)), RmContent("T", "A", "", "")})},
        {"content cut short", cutContent},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases)
        EXPECT_EQ(
            engine.Read(Family::RealMedia, tree.write(QString::fromUtf8(c.name) + u".rm", c.content)).Result,
            1)
            << c.name;
}

TEST(RealMedia, MadeByFfmpegWithAndWithoutItsContentChunk) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 1.0, 8000, 1);
    const QString out = tree.path(QStringLiteral("tone.ra"));
    RunTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), wav,
             QStringLiteral("-c:a"), QStringLiteral("real_144"), QStringLiteral("-metadata"),
             QStringLiteral("title=Radio \u00E9"), QStringLiteral("-metadata"),
             QStringLiteral("author=Speaker"), out});
    Engine engine;
    const Tags tags = engine.Read(Family::RealMedia, out);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Radio \u00E9");
    EXPECT_EQ(tags.Artist, u"Speaker");

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray renamed = file.readAll();
    // The first "CONT" in the file is taken as the content chunk's id; renaming it to XONT hides
    // the chunk, and the same file then reads as Result 1.
    const qsizetype content = renamed.indexOf("CONT");
    ASSERT_GT(content, 0);
    renamed.replace(content, 4, "XONT");
    EXPECT_EQ(engine.Read(Family::RealMedia, tree.write(QStringLiteral("no-cont.ra"), renamed)).Result, 1);
}

} // namespace
} // namespace sonvera::test
