/*
 * Tests the FLAC reader on files built byte by byte in a temporary tree, and on one file made by
 * the flac encoder. Each built file holds a marker and STREAMINFO block from FlacStart, then
 * metadata blocks from FlacBlock, then a run of filler bytes. It is read with
 * Engine().Read(Family::FLAC, path), and the resulting Tags are checked. Duration comes from the
 * sample count over the sample rate, the bit rate from the bytes after the metadata, and the texts
 * from Vorbis comment fields. A nonzero Result means the reader refused the file.
 */
#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// Builds a Vorbis comment block (type 4) with vendor "ref" that is not flagged as the last block,
// so some later block must end the metadata.
QByteArray Comments(const std::vector<QByteArray>& fields) {
    return FlacBlock(4, VorbisComments("ref", fields), false);
}

// 2646000 samples at 44100 Hz give 60 s. The 7,500,000 filler bytes give 7,500,000 × 8 / 60 =
// 1,000,000 bit/s, reported as 1000. So BitRate is in kbit/s and leaves the STREAMINFO and comment
// bytes out.
TEST(FLAC, DurationFromStreamInfoAndBitRateFromTheAudioAfterTheMetadata) {
    TempTree tree;
    const QString path =
        tree.write(QStringLiteral("a.flac"), FlacStart(44100, 2, 16, 2646000, false) +
                                                 FlacBlock(4, VorbisComments("ref", {"TITLE=Sixty"}), true) +
                                                 QByteArray(7500000, '\x11'));
    const Tags tags = Engine().Read(Family::FLAC, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 60.0);
    EXPECT_EQ(tags.BitRate, 1000);
    EXPECT_EQ(tags.Title, u"Sixty");
}

TEST(FLAC, MetadataWalk) {
    const QByteArray audio(44100, '\x22');
    const QByteArray start = FlacStart(44100, 2, 16, 441000, false);
    // Every file lasts 441000 / 44100 = 10 s. In the reserved-type case the comment block's first
    // header byte becomes 0x84, which is the last-block flag plus type 4. An audioOffset of 42 is
    // the marker (4), block header (4) and STREAMINFO body (34): a last-flagged STREAMINFO ends
    // the walk there, so the comment block counts as audio and gives no title. 46 adds the 4-byte
    // header of the zero-length block after which the walk stops.
    const struct {
        const char* name;
        QByteArray content;
        std::int32_t result;
        QString title;
        qsizetype audioOffset; // where the audio is taken to begin; 0: where the audio bytes begin
    } cases[] = {
        {"picture and application blocks are passed over",
         start + FlacBlock(6, QByteArray(300, 'p'), false) + FlacBlock(2, "appl", false) +
             Comments({"TITLE=T"}) + FlacBlock(1, QByteArray(50, 0), true) + audio,
         0, QStringLiteral("T"), 0},
        {"reserved block type passed over",
         start + FlacBlock(42, "x", false) + Comments({"TITLE=T"}).replace(0, 1, "\x84") + audio, 0,
         QStringLiteral("T"), 0},
        {"invalid block type ends the walk",
         start + FlacBlock(127, "x", false) + Comments({"TITLE=T"}) + audio,
         1,
         {},
         0},
        {"streaminfo marked last",
         FlacStart(44100, 2, 16, 441000, true) + Comments({"TITLE=T"}) + audio,
         0,
         {},
         42},
        {"a zero length ends the walk",
         start + FlacBlock(1, {}, false) + Comments({"TITLE=T"}) + audio,
         0,
         {},
         46},
        {"no samples", FlacStart(44100, 2, 16, 0, true) + audio, 1, {}, 0},
        {"no sample rate", FlacStart(0, 2, 16, 441000, true) + audio, 1, {}, 0},
        {"wrong marker", QByteArray("fLaX") + FlacStart(44100, 2, 16, 441000, true).mid(4) + audio, 1, {}, 0},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        const Tags tags =
            engine.Read(Family::FLAC, tree.write(QString::fromUtf8(c.name) + u".flac", c.content));
        ASSERT_EQ(tags.Result, c.result) << c.name;
        // Refused files are checked only for their Result; title, bit rate and duration are
        // compared only for files that read.
        if (c.result != 0)
            continue;
        EXPECT_EQ(tags.Title, c.title) << c.name;
        const qsizetype offset = c.audioOffset != 0 ? c.audioOffset : c.content.size() - audio.size();
        const double audioBytes = double(c.content.size() - offset);
        // For 44100 filler bytes over 10 s: 44100 / 1000 × 8 / 10 = 35.28, rounded to 35 kbit/s.
        EXPECT_EQ(tags.BitRate, qRound(audioBytes / 1000 * 8 / 10.0)) << c.name;
        EXPECT_DOUBLE_EQ(tags.Duration, 10.0) << c.name;
    }
}

// 480000 samples at 48000 Hz give 10 s; the filler is 1000 zero bytes.
TEST(FLAC, CommentRules) {
    TempTree tree;
    const QString path = tree.write(
        QStringLiteral("a.flac"),
        FlacStart(48000, 1, 24, 480000, false) +
            FlacBlock(4,
                      VorbisComments("ref", {"artist=First", "ARTIST=Second", "TITLE= Spaced ", "NOEQUALS",
                                             "DATE=2012-01-01", "GENRE=Folk",
                                             "ALBUM=\xE6\x9D\xB1 \xF0\x9F\x8E\xB5", "TRACKNUMBER=4"}),
                      true) +
            QByteArray(1000, 0));
    const Tags tags = Engine().Read(Family::FLAC, path);
    ASSERT_EQ(tags.Result, 0);
    // Field names match in any case, so the earlier "artist=First" wins over "ARTIST=Second".
    EXPECT_EQ(tags.Artist, u"First");
    // Values keep their blanks, and the "NOEQUALS" field before DATE is passed over without ending
    // the read.
    EXPECT_EQ(tags.Title, u" Spaced ");
    EXPECT_EQ(tags.Year, u"2012-01-01");
    EXPECT_EQ(tags.Genre, u"Folk");
    // The UTF-8 value decodes, including a character outside the Basic Multilingual Plane.
    EXPECT_EQ(tags.Album, u"\u6771 \U0001F3B5");
    // TRACKNUMBER=4 is present, yet Track stays 0.
    EXPECT_EQ(tags.Track, 0);
}

// The first occurrence of a name wins across separate comment blocks, even with a padding block in
// between. ARTIST appears only in the second block and is still taken from it.
TEST(FLAC, FirstFieldOfANameWinsAcrossCommentBlocks) {
    TempTree tree;
    const QString path = tree.write(
        QStringLiteral("a.flac"),
        FlacStart(44100, 2, 16, 441000, false) + Comments({"TITLE=First", "GENRE="}) +
            FlacBlock(1, QByteArray(10, 0), false) +
            FlacBlock(4, VorbisComments("ref", {"TITLE=Second", "ARTIST=Only", "GENRE=Late"}), true) +
            QByteArray(1000, 0));
    const Tags tags = Engine().Read(Family::FLAC, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"First");
    EXPECT_EQ(tags.Artist, u"Only");
    // "GENRE=" with an empty value is GENRE's first field, so the later "GENRE=Late" is ignored.
    EXPECT_EQ(tags.Genre, u"") << "an empty first field is still the first";
}

TEST(FLAC, CommentBlockCutShortKeepsTheFieldsBeforeTheCut) {
    TempTree tree;
    // The block's last 15 bytes are the second field: its 4-byte little-endian length and the 11
    // bytes of "ARTIST=Lost". The patch sets that length to 255, past the block's end. The fields
    // before the cut survive, and Result stays 0.
    QByteArray block = FlacBlock(4, VorbisComments("ref", {"TITLE=Kept", "ARTIST=Lost"}), true);
    // The second field claims more bytes than its block holds.
    block.replace(block.size() - 15, 4, QByteArray("\xFF\x00\x00\x00", 4));
    const QString path = tree.write(QStringLiteral("a.flac"),
                                    FlacStart(44100, 2, 16, 441000, false) + block + QByteArray(10000, 0));
    const Tags tags = Engine().Read(Family::FLAC, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Kept");
    EXPECT_EQ(tags.Artist, u"");
}

// Uses the external ffmpeg and flac tools: first on the encoder's output with a picture block,
// then on the same bytes behind an ID3v2 tag.
TEST(FLAC, EncodedByFlacWithPictureAndLeadingID3v2) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("flac");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 3.0);
    const QString cover = tree.path(QStringLiteral("cover.png"));
    // ffmpeg renders a single 16×16 red frame into the PNG that flac embeds as a picture block.
    RunTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=16x16"),
             QStringLiteral("-frames:v"), QStringLiteral("1"), cover});
    const QString out = tree.path(QStringLiteral("tone.flac"));
    // ARTIST is given twice in order, and the reader must report the first. TRACKNUMBER=5 is
    // present, yet Track is expected to be 0.
    RunTool(QStringLiteral("flac"),
            {QStringLiteral("--silent"), QStringLiteral("--picture=") + cover,
             QStringLiteral("--tag=ARTIST=First"), QStringLiteral("--tag=ARTIST=Second"),
             QStringLiteral("--tag=TITLE=\u00C5sa \u6771"), QStringLiteral("--tag=TRACKNUMBER=5"),
             QStringLiteral("--tag=DATE=2010"), QStringLiteral("-o"), out, wav});
    Engine engine;
    Tags tags = engine.Read(Family::FLAC, out);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Artist, u"First");
    EXPECT_EQ(tags.Title, u"\u00C5sa \u6771");
    EXPECT_EQ(tags.Year, u"2010");
    EXPECT_EQ(tags.Track, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 3.0);
    // Kept to compare against the ID3-prefixed copy below.
    const int bitRate = tags.BitRate;
    EXPECT_GT(bitRate, 0);

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray flac = file.readAll();
    // A 2.3 tag with a TIT2 frame and 1000 bytes of padding is put before the stream. The reader
    // must find the FLAC marker after it, take the title from the Vorbis comments rather than
    // TIT2, and leave the tag's bytes out of the bit rate.
    const QByteArray id3 = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("From ID3"))}, 1000);
    tags = engine.Read(Family::FLAC, tree.write(QStringLiteral("id3.flac"), id3 + flac));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"\u00C5sa \u6771");
    EXPECT_EQ(tags.BitRate, bitRate) << "the tag before the stream is not audio";
}

} // namespace
} // namespace sonvera::test
