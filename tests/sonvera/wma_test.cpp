/*
 * Tests the engine's WMA reading, both on ASF headers built from bytes and on files that ffmpeg
 * encodes. WmaImage puts a file-properties object and a stream-properties object ahead of the
 * chosen tag objects and pads with zeros, so the file size alone sets the duration the engine
 * derives from the maximum bit rate. The tests cover that derivation, which description object
 * wins when both give a title, the cut of texts at 250 units, which header values are accepted,
 * and agreement with ffprobe on real files.
 */
#include "support/containerbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// A WMA header with the stream properties of 128 kbit/s stereo at 44,100 Hz and the given
// tag objects, padded to size bytes.
QByteArray WmaImage(const std::vector<QByteArray>& tagObjects, qsizetype size = 4000000,
                    std::uint32_t maxBitRate = 128000) {
    // The stream properties' last argument is a byte rate: 16,000 bytes a second is 128 kbit/s.
    std::vector<QByteArray> objects = {AsfFileProperties(maxBitRate), AsfStreamProperties(2, 44100, 16000)};
    objects.insert(objects.end(), tagObjects.begin(), tagObjects.end());
    const QByteArray header = AsfHeader(objects);
    // size must be at least the header's length; the zeros pad the file out to exactly size bytes.
    return header + QByteArray(size - header.size(), '\0');
}

AsfDescriptor Text(const char* name, const QString& value) {
    // Type 0 with the value as an ASF string makes a text descriptor; the other descriptors below
    // give their type and raw bytes directly.
    return {QString::fromUtf8(name), 0, AsfString(value)};
}

TEST(WMA, DurationFromFileSizeAndMaximumBitRate) {
    TempTree tree;
    const Tags tags = Engine().Read(Family::WMA, tree.write(QStringLiteral("a.wma"), WmaImage({})));
    ASSERT_EQ(tags.Result, 0);
    // 4,000,000 bytes times 8, over 128,000 bit/s, gives 250 seconds; the bit rate comes back in
    // kbit/s, as 128.
    EXPECT_DOUBLE_EQ(tags.Duration, 250.0);
    EXPECT_EQ(tags.BitRate, 128);
}

TEST(WMA, DurationOfAFileLargerThanFourGibibytes) {
    TempTree tree;
    const QString path = tree.write(QStringLiteral("big.wma"), WmaImage({}, 10000));
    // A sparse file: its size is all that is read.
    ASSERT_TRUE(QFile::resize(path, 5'000'000'000));
    const Tags tags = Engine().Read(Family::WMA, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 5'000'000'000.0 * 8 / 128000);
}

TEST(WMA, ExtendedDescriptorsAfterTheContentDescriptionWin) {
    TempTree tree;
    // The extended descriptors come after the content description and replace its title, while the
    // artist, given only in the content description, stays.
    const QByteArray content =
        WmaImage({AsfContentDescription(QStringLiteral("Song"), QStringLiteral("Author"),
                                        QStringLiteral("(c)"), QStringLiteral("Words")),
                  AsfExtendedContentDescription(
                      {Text("WM/Title", QStringLiteral("Other")),
                       {QStringLiteral("WM/TrackNumber"), 3, QByteArray("\x07\x00\x00\x00", 4)},
                       Text(" wm/albumtitle ", QStringLiteral("Album \U0001F3B5")),
                       {QStringLiteral("WM/Picture"), 1, QByteArray(40, 'p')},
                       Text("WM/Track", QStringLiteral(" 11 ")),
                       Text("WM/Year", QStringLiteral("2009")),
                       Text("WM/Genre", QStringLiteral("Pop")),
                       Text("Unknown", QStringLiteral("x"))})});
    const Tags tags = Engine().Read(Family::WMA, tree.write(QStringLiteral("a.wma"), content));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Other");
    EXPECT_EQ(tags.Artist, u"Author");
    EXPECT_EQ(tags.Album, u"Album \U0001F3B5");
    EXPECT_EQ(tags.Track, 11);
    EXPECT_EQ(tags.Year, u"2009");
    EXPECT_EQ(tags.Genre, u"Pop");
}

TEST(WMA, ContentDescriptionAfterTheExtendedOneWins) {
    TempTree tree;
    const QByteArray content =
        WmaImage({AsfExtendedContentDescription({Text("WM/Title", QStringLiteral("Other"))}),
                  AsfContentDescription(QStringLiteral("  Song  "), QStringLiteral("Author"))});
    const Tags tags = Engine().Read(Family::WMA, tree.write(QStringLiteral("a.wma"), content));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Song");
}

TEST(WMA, TextsAreCutAt250Units) {
    TempTree tree;
    const QByteArray content =
        WmaImage({AsfContentDescription(QString(300, u'a'), QStringLiteral("B")),
                  AsfExtendedContentDescription({Text("WM/Genre", QString(260, u'g'))})});
    const Tags tags = Engine().Read(Family::WMA, tree.write(QStringLiteral("a.wma"), content));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, QString(250, u'a'));
    EXPECT_EQ(tags.Artist, u"B");
    EXPECT_EQ(tags.Genre, QString(250, u'g'));
}

TEST(WMA, Validity) {
    const auto header = [](std::uint32_t maxBitRate, std::uint16_t channels, std::uint32_t rate,
                           std::uint32_t byteRate) -> QByteArray {
        return AsfHeader({AsfFileProperties(maxBitRate), AsfStreamProperties(channels, rate, byteRate),
                          AsfContentDescription(QStringLiteral("Tagged"), {})}) +
               QByteArray(100000, '\0');
    };
    const struct {
        const char* name;
        QByteArray content;
        std::int32_t result;
    } cases[] = {
        {"lowest values", header(1, 1, 8000, 1), 0},
        {"highest values", header(6144000, 2, 96000, 768000), 0},
        {"320 kbit/s", header(320000, 2, 44100, 40000), 0},
        {"maximum bit rate 0", header(0, 2, 44100, 16000), 1},
        {"maximum bit rate above two uncompressed 96 kHz channels", header(6144001, 2, 44100, 16000), 1},
        {"six channels", header(128000, 6, 44100, 16000), 1},
        {"sample rate 7,999", header(128000, 2, 7999, 16000), 1},
        {"sample rate 96,001", header(128000, 2, 96001, 16000), 1},
        {"byte rate above two uncompressed 96 kHz channels", header(128000, 2, 44100, 768001), 1},
        {"byte rate 0", header(128000, 2, 44100, 0), 1},
        {"no stream properties",
         AsfHeader({AsfFileProperties(128000), AsfContentDescription(QStringLiteral("Tagged"), {})}) +
             QByteArray(1000, 0),
         1},
        {"not an ASF header", QByteArray(16, 'x') + QByteArray(header(128000, 2, 44100, 16000)).mid(16), 1},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases)
        EXPECT_EQ(engine.Read(Family::WMA, tree.write(QString::fromUtf8(c.name) + u".wma", c.content)).Result,
                  c.result)
            << c.name;
}

TEST(WMA, EncodedByFfmpeg) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 3.0);
    const QString out = tree.path(QStringLiteral("tone.wma"));
    // The accented title checks text that a real encoder wrote; year and track are given under
    // their WM names.
    RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"),
                                       QStringLiteral("error"),
                                       QStringLiteral("-i"),
                                       wav,
                                       QStringLiteral("-c:a"),
                                       QStringLiteral("wmav2"),
                                       QStringLiteral("-b:a"),
                                       QStringLiteral("128k"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("title=Chanson \u00E9t\u00E9"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("artist=Band"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("album=LP"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("genre=Pop"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("WM/Year=2005"),
                                       QStringLiteral("-metadata"),
                                       QStringLiteral("WM/Track=4"),
                                       out});
    const Tags tags = Engine().Read(Family::WMA, out);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Chanson \u00E9t\u00E9");
    EXPECT_EQ(tags.Artist, u"Band");
    EXPECT_EQ(tags.Album, u"LP");
    EXPECT_EQ(tags.Genre, u"Pop");
    EXPECT_EQ(tags.Year, u"2005");
    EXPECT_EQ(tags.Track, 4);
    // Matches the 128k passed to -b:a.
    EXPECT_EQ(tags.BitRate, 128);
    // The play duration less the preroll.
    EXPECT_NEAR(tags.Duration, 3.0, 0.03);
}

// The stated duration where the file size over the maximum bit rate is far off: the encoder
// pads its packets, at 320 kbit/s to almost twice the audio.
TEST(WMA, RatesUpTo320AgreeWithFfprobe) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("ffprobe");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 10.0);
    Engine engine;
    // Each rate is encoded from the same ten-second tone and must agree with ffprobe within 2
    // percent, for example 0.2 s when ffprobe gives 10 s.
    for (const int rate : {64, 128, 320}) {
        const QString out = tree.path(QStringLiteral("tone%1.wma").arg(rate));
        RunTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), wav,
                 QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
                 QStringLiteral("%1k").arg(rate), out});
        const double probed = RunTool(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), out})
                                  .trimmed()
                                  .toDouble();
        const Tags tags = engine.Read(Family::WMA, out);
        ASSERT_EQ(tags.Result, 0) << rate;
        // BitRate is in kbit/s, so it equals the loop value.
        EXPECT_EQ(tags.BitRate, rate);
        EXPECT_NEAR(tags.Duration, probed, probed * 0.02) << rate;
    }
}

} // namespace
} // namespace sonvera::test
