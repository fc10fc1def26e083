/*
 * Builds Ogg Vorbis files byte by byte, or with the oggenc and vorbiscomment tools when they are
 * present, writes them into a temporary tree and checks what Engine().Read returns for
 * Family::OggVorbis. OggImage fixes a file's exact size and its last granule position, so the
 * expected duration and bit rate follow by arithmetic. PacketPages spreads one packet over several
 * pages, the way large comment packets are written. The table-driven tests reuse one Engine across
 * many files and add the case name to each failure message.
 */
#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// An Ogg Vorbis image of exactly size bytes: the two header pages, filler, and a last page with
// the granule position.
QByteArray OggImage(std::int64_t size, std::uint64_t lastGranule, const std::vector<QByteArray>& fields = {},
                    std::uint8_t channels = 2, std::uint32_t sampleRate = 44100,
                    std::int32_t nominal = 128000) {
    // The identification page carries flag 0x02 and sequence 0, and the comment page carries
    // sequence 1; together they fix how much filler fits.
    const QByteArray head = OggPage(VorbisIdentification(channels, sampleRate, nominal), 0, 0, 0x02) +
                            OggPage(VorbisCommentPacket("vendor", fields), 0, 1);
    // The closing page has sequence 3 and flag 0x04, and its granule position is the sample count
    // the duration comes from: 2,205,000 at 44,100 Hz is 50 s.
    const QByteArray last = OggPage(QByteArray(100, 'z'), lastGranule, 3, 0x04);
    // The 'a' filler pads the image so that head, filler and last page add up to exactly size
    // bytes; size has to exceed the two fixed parts.
    return head + QByteArray(qsizetype(size) - head.size() - last.size(), 'a') + last;
}

TEST(OggVorbis, DurationFromTheLastGranuleAndBitRateFromTheFileSize) {
    TempTree tree;
    // 2,205,000 / 44,100 = 50 s, and 1,000,000 bytes × 8 / 50 s = 160,000 bit/s, which is reported
    // as 160.
    const QString path = tree.write(QStringLiteral("a.ogg"), OggImage(1000000, 2205000));
    const Tags tags = Engine().Read(Family::OggVorbis, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 50.0);
    EXPECT_EQ(tags.BitRate, 160);
}

TEST(OggVorbis, WithoutSampleCountTheNominalBitRateGivesTheDuration) {
    TempTree tree;
    Engine engine;
    // 1,000,000 bytes at 128 kbit/s in two channels: 1,000,000 / 128 / 2 / 125 * 2 seconds.
    const QString path = tree.write(QStringLiteral("a.ogg"), OggImage(1000000, 0));
    Tags tags = engine.Read(Family::OggVorbis, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 62.5);
    // The reported bit rate here is the nominal one from the identification header, not one
    // derived from the file size.
    EXPECT_EQ(tags.BitRate, 128);
    // Nor a nominal bit rate: no duration, not valid.
    const QString none = tree.write(QStringLiteral("b.ogg"), OggImage(1000000, 0, {}, 2, 44100, -1));
    EXPECT_EQ(engine.Read(Family::OggVorbis, none).Result, 1);
}

TEST(OggVorbis, ID3v2TagBeforeTheStreamIsSkippedAndNotCounted) {
    TempTree tree;
    // A version 3 tag with 500 bytes of padding; its TIT2 title must not reach the result.
    const QByteArray tag = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("ignored"))}, 500);
    const QString path = tree.write(QStringLiteral("a.ogg"), tag + OggImage(1000000, 2205000, {"TITLE=Own"}));
    const Tags tags = Engine().Read(Family::OggVorbis, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Own");
    // Still 160, as in the first test: the tag's bytes are kept out of the size the bit rate is
    // derived from, so only the 1,000,000 stream bytes count.
    EXPECT_EQ(tags.BitRate, 160);
}

TEST(OggVorbis, ValidityOfChannelsRateAndDuration) {
    // One, two and six channels are accepted and three are not, and a zero sample rate fails. The
    // duration must be strictly above 0.1 s: 4,410 / 44,100 is exactly 0.1 and fails, while 4,411
    // passes. Offset 28, after the 27 header bytes and the one lacing byte, holds the
    // identification packet's type byte 0x01. "Oggs" spoils the first page's capture pattern.
    const struct {
        const char* name;
        QByteArray content;
        std::int32_t result;
    } cases[] = {
        {"mono", OggImage(100000, 441000, {}, 1), 0},
        {"six channels", OggImage(100000, 441000, {}, 6), 0},
        {"three channels", OggImage(100000, 441000, {}, 3), 1},
        {"no sample rate", OggImage(100000, 441000, {}, 2, 0), 1},
        {"0.1 seconds", OggImage(100000, 4410), 1},
        {"just above 0.1 seconds", OggImage(100000, 4411), 0},
        {"wrong packet type", OggImage(100000, 441000).replace(28, 1, "\x05"), 1},
        {"no page marker", OggImage(100000, 441000).replace(0, 4, "Oggs"), 1},
    };
    TempTree tree;
    Engine engine;
    // Each case is written under its own name, so the files in the tree don't overwrite one
    // another.
    for (const auto& c : cases)
        EXPECT_EQ(
            engine.Read(Family::OggVorbis, tree.write(QString::fromUtf8(c.name) + u".ogg", c.content)).Result,
            c.result)
            << c.name;
}

TEST(OggVorbis, CommentRules) {
    const QByteArray longValue(300, 'v');
    // PERFORMER fills the artist only when no ARTIST field exists. TRACKNUMBER keeps the number
    // before the slash, and only its low 8 bits: 300 − 256 = 44. Field names match regardless of
    // case and the last one wins, and values are trimmed. A field is cut to 250 bytes counting
    // name and sign, so "TITLE=" leaves 244 of the 300 'v's. Decoding keeps what precedes a broken
    // UTF-8 sequence ("ab"), and a field without '=' is ignored.
    const struct {
        const char* name;
        std::vector<QByteArray> fields;
        QString title, artist;
        std::int32_t track;
    } cases[] = {
        {"performer without artist", {"PERFORMER=A"}, {}, QStringLiteral("A"), 0},
        {"artist wins over performer", {"PERFORMER=A", "ARTIST=B"}, {}, QStringLiteral("B"), 0},
        {"track before the slash", {"TRACKNUMBER=3/12"}, {}, {}, 3},
        {"track low 8 bits", {"TRACKNUMBER=300"}, {}, {}, 44},
        {"track not a number", {"TRACKNUMBER=x"}, {}, {}, 0},
        {"last field of a name wins", {"TITLE=One", "title=Two"}, QStringLiteral("Two"), {}, 0},
        {"values trimmed", {"TITLE=  Spaced \t"}, QStringLiteral("Spaced"), {}, 0},
        {"250 bytes with name and sign", {"TITLE=" + longValue}, QString(244, u'v'), {}, 0},
        {"four-byte UTF-8", {"TITLE=\xF0\x9F\x8E\xB5 \xC3\xA9"}, QStringLiteral("\U0001F3B5 \u00E9"), {}, 0},
        {"decoding stops at a broken sequence", {"TITLE=ab\xC3(cd"}, QStringLiteral("ab"), {}, 0},
        {"no equals sign is not a field", {"TITLE"}, {}, {}, 0},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        // Every file is 100,000 bytes with 441,000 samples, 10 s, so the cases differ only in
        // their comment fields.
        const Tags tags = engine.Read(Family::OggVorbis, tree.write(QString::fromUtf8(c.name) + u".ogg",
                                                                    OggImage(100000, 441000, c.fields)));
        // ASSERT returns from the whole test, so the cases after a read failure are not checked.
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.Title, c.title) << c.name;
        EXPECT_EQ(tags.Artist, c.artist) << c.name;
        EXPECT_EQ(tags.Track, c.track) << c.name;
    }
}

// A packet spread over pages of at most segmentsPerPage segments, as encoders spread a large
// comment packet; pages after the first carry the continuation flag.
std::vector<QByteArray> PacketPages(const QByteArray& packet, int segmentsPerPage, std::uint32_t sequence) {
    std::vector<QByteArray> pages;
    qsizetype at = 0;
    bool ended = false;
    // Each pass builds one page; the loop stops once a lacing value under 255 has closed the
    // packet.
    while (!ended) {
        QByteArray lacing, body;
        // A lacing value of 255 means the packet continues, and a shorter one, 0 when the size is
        // a multiple of 255, ends it: 600 bytes give 255, 255, 90.
        while (lacing.size() < segmentsPerPage) {
            const auto lace = std::min<qsizetype>(packet.size() - at, 255);
            lacing += char(lace);
            body += packet.mid(at, lace);
            at += lace;
            if (lace < 255) {
                ended = true;
                break;
            }
        }
        // OggPage of an empty packet ends with a segment count of 1 and a single lacing byte 0;
        // the chop keeps only the 26 bytes before them, with granule 0, the serial and this page's
        // sequence.
        QByteArray page = OggPage({}, 0, sequence++, pages.empty() ? 0 : 0x01);
        page.chop(2); // its segment count and lacing
        // The page's own segment count and lacing table replace the chopped bytes, followed by the
        // body they describe.
        pages.push_back(page + char(lacing.size()) + lacing + body);
    }
    return pages;
}

TEST(OggVorbis, CommentPacketAcrossPages) {
    // The picture field alone is 200,023 bytes, which puts TITLE and ARTIST near the end of the
    // packet.
    const QByteArray picture = "METADATA_BLOCK_PICTURE=" + QByteArray(200000, 'Q');
    const QByteArray packet = VorbisCommentPacket("vendor", {picture, "TITLE=After", "ARTIST=Break"});
    const QByteArray identification = OggPage(VorbisIdentification(2, 44100, 128000), 0, 0, 0x02);
    // Sequence 90 sits far past the packet's pages; granule 441,000 gives a 10 s duration.
    const QByteArray last = OggPage(QByteArray(100, 'z'), 441000, 90, 0x04);
    const auto join = [](const std::vector<QByteArray>& pages) {
        QByteArray all;
        for (const QByteArray& page : pages)
            all += page;
        return all;
    };
    // At 255 segments per page a page holds at most 65,025 bytes, so the roughly 200,080-byte
    // packet takes four pages; the assertion makes sure the interleaving and the cut below have
    // pages to work on.
    std::vector<QByteArray> pages = PacketPages(packet, 255, 1);
    ASSERT_GT(pages.size(), 3u);
    // A page of another stream between two pages of the packet.
    std::vector<QByteArray> interleaved = pages;
    QByteArray other = OggPage(QByteArray(300, 'o'), 0, 0, 0x02);
    // Bytes 14 to 17 hold the serial number, so this page, flagged 0x02, belongs to a stream other
    // than 0x5EED, the serial every OggPage writes.
    other.replace(14, 4, "\x01\x02\x03\x04");
    // The foreign page goes between the packet's second and third pages.
    interleaved.insert(interleaved.begin() + 2, other);
    // The packet's last page lost: what follows the cut is not read, nothing else breaks.
    std::vector<QByteArray> cut(pages.begin(), pages.end() - 1);
    const struct {
        const char* name;
        QByteArray content;
        QString title, artist;
    } cases[] = {
        {"200 kB picture before the fields", identification + join(pages) + last, QStringLiteral("After"),
         QStringLiteral("Break")},
        {"small pages",
         identification + join(PacketPages(VorbisCommentPacket("v", {"TITLE=After", "ARTIST=Break"}), 1, 1)) +
             QByteArray(60000, 'a') + last,
         QStringLiteral("After"), QStringLiteral("Break")},
        {"page of another stream in between", identification + join(interleaved) + last,
         QStringLiteral("After"), QStringLiteral("Break")},
        {"last page of the packet missing",
         identification + join(cut) + QByteArray(1000, 'a') + last,
         {},
         {}},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        const Tags tags =
            engine.Read(Family::OggVorbis, tree.write(QString::fromUtf8(c.name) + u".ogg", c.content));
        // Even the cut packet reads with Result 0; only its fields after the cut stay empty.
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.Title, c.title) << c.name;
        EXPECT_EQ(tags.Artist, c.artist) << c.name;
    }
}

// vorbiscomment spreads a large comment packet over pages as every encoder does.
TEST(OggVorbis, CoverPictureBeforeTitleWrittenByVorbiscomment) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("oggenc");
    SONVERA_REQUIRE_TOOL("vorbiscomment");
    TempTree tree;
    // oggenc encodes a 2 s sine tone from SineWav; -Q keeps it quiet.
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 2.0);
    const QString out = tree.path(QStringLiteral("tone.ogg"));
    RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), out, wav});
    // The picture line comes first so its 200 kB value lies ahead of the title, which is "Träume"
    // in UTF-8.
    const QString comments =
        tree.write(QStringLiteral("comments.txt"), "METADATA_BLOCK_PICTURE=" + QByteArray(200000, 'Q') +
                                                       "\nTITLE=Tr\xC3\xA4ume\nARTIST=Band\nDATE=2020\n");
    // vorbiscomment writes the comments listed in the file given after -c, which spreads the large
    // packet across pages.
    RunTool(QStringLiteral("vorbiscomment"), {QStringLiteral("-w"), QStringLiteral("-c"), comments, out});
    const Tags tags = Engine().Read(Family::OggVorbis, out);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Tr\u00E4ume");
    EXPECT_EQ(tags.Artist, u"Band");
    EXPECT_EQ(tags.Year, u"2020");
    EXPECT_DOUBLE_EQ(tags.Duration, 2.0);
}

TEST(OggVorbis, EncodedByOggenc) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("oggenc");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 3.0);
    const QString out = tree.path(QStringLiteral("tone.ogg"));
    // -q 3 sets the quality and each -c adds one comment; no ARTIST is given, so the artist has to
    // come from PERFORMER.
    RunTool(QStringLiteral("oggenc"),
            {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("3"), QStringLiteral("-c"),
             QStringLiteral("TITLE=Tr\u00E4ume \U0001F3B5"), QStringLiteral("-c"),
             QStringLiteral("PERFORMER=Player"), QStringLiteral("-c"), QStringLiteral("ALBUM=Album"),
             QStringLiteral("-c"), QStringLiteral("TRACKNUMBER=3/12"), QStringLiteral("-c"),
             QStringLiteral("DATE=2011"), QStringLiteral("-c"), QStringLiteral("GENRE=Ambient"),
             QStringLiteral("-o"), out, wav});
    const Tags tags = Engine().Read(Family::OggVorbis, out);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Tr\u00E4ume \U0001F3B5");
    EXPECT_EQ(tags.Artist, u"Player");
    EXPECT_EQ(tags.Album, u"Album");
    EXPECT_EQ(tags.Track, 3);
    EXPECT_EQ(tags.Year, u"2011");
    EXPECT_EQ(tags.Genre, u"Ambient");
    EXPECT_DOUBLE_EQ(tags.Duration, 3.0);
    const double size = double(QFileInfo(out).size());
    // This bit rate is the whole file size over 3 s, with bytes / 125 giving kbit/s: 30,000 bytes
    // would give 80.
    EXPECT_EQ(tags.BitRate, qRound(size / 3.0 / 125));
}

} // namespace
} // namespace sonvera::test
