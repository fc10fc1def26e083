/*
 * Feeds the tag engine damaged input for each family and checks that reads end with result 0 or 1.
 * ValidImages builds one small valid image per family from the support byte builders. The tests
 * write that image, or a variant of it, into a TempTree and read each file through one Engine. The
 * variants are prefixes, empty and random files, a changed second byte, a link, a fifo, a folder,
 * and length fields set far beyond the file's end.
 */
#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// One test image: the family handed to Engine::Read, the bytes, and the cut length below which a
// read must give result 1.
struct Valid {
    const char* name;
    Family family;
    QByteArray content;
    qsizetype invalidBelow; // every prefix shorter than this is not a valid file
};

// One small valid image per family, and the length under which a cut leaves it invalid.
std::vector<Valid> ValidImages() {
    // An ID3v2.3 tag with one title frame, then MPEG frames, then an ID3v1 tag, so a cut can fall
    // in either tag or in the audio.
    const QByteArray mp3 = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("T"))}) +
                           MpegFrames(0xFFFB9000, 6000) + Id3v1Tag("T", "A", "L", "2000", "", 3, 1);
    // Two header pages, filler, and a closing page that, as the ogg entry below says, is the only
    // source of the sample count.
    const QByteArray ogg = OggPage(VorbisIdentification(2, 44100, 128000), 0, 0, 0x02) +
                           OggPage(VorbisCommentPacket("v", {"TITLE=T", "ARTIST=A"}), 0, 1) +
                           QByteArray(3000, 'a') + OggPage(QByteArray(100, 'z'), 44100, 3, 0x04);
    const QByteArray flac = FlacStart(44100, 2, 16, 44100, false) + FlacBlock(6, QByteArray(64, 'p'), false) +
                            FlacBlock(4, VorbisComments("v", {"TITLE=T"}), true) + QByteArray(2000, 'f');
    const QByteArray wma = AsfHeader({AsfFileProperties(128000), AsfStreamProperties(2, 44100, 16000),
                                      AsfContentDescription(QStringLiteral("T"), QStringLiteral("A")),
                                      AsfExtendedContentDescription({{QStringLiteral("WM/AlbumTitle"), 0,
                                                                      AsfString(QStringLiteral("L"))}})}) +
                           QByteArray(2000, 'w');
    const QByteArray rm = RmFile({RmChunk("PROP", QByteArray(40, 0)), RmContent("T", "A", "C", "N"),
                                  RmChunk("DATA", QByteArray(500, 'r'))});
    // The mp3 threshold is built from the tag rebuilt on its own, so it follows whatever size the
    // builder gives that tag, plus 421 bytes.
    return {
        // Cut inside the first frame pair the file has no audio.
        {"mp3", Family::MPEG, mp3,
         qsizetype(Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("T"))}).size()) + 417 + 4},
        // Without the last page there is no sample count, but the nominal rate still gives a
        // duration: only a cut inside the headers invalidates the file.
        {"ogg", Family::OggVorbis, ogg, 28 + 30},
        {"flac", Family::FLAC, flac, 42},
        // The stream properties end 104 + 90 bytes into the header objects.
        {"wma", Family::WMA, wma, 30 + 104 + 90},
        // The CONT chunk ends after its four texts.
        {"rm", Family::RealMedia, rm, 18 + 50 + 10 + 8 + 4},
    };
}

// Each whole image must first read with result 0, so any failure below comes from the cut and not
// from the image; ASSERT stops at the first image that is already unreadable.
TEST(BrokenFiles, EveryCutOfAValidFileIsReadSafely) {
    TempTree tree;
    Engine engine;
    for (const Valid& image : ValidImages()) {
        ASSERT_EQ(engine.Read(image.family, tree.write(QString::fromUtf8(image.name), image.content)).Result,
                  0)
            << image.name;
        // Steps one byte at a time below 600 and by 97 after that, e.g. 598, 599, 600, 697, 794.
        // Cuts are byte-exact across the headers, and long tails stay cheap. The full length is
        // never read here, since the loop stops before image.content.size().
        for (qsizetype length = 0; length < image.content.size(); length += length < 600 ? 1 : 97) {
            const QString path =
                tree.write(QString::fromUtf8(image.name) + u".cut", image.content.left(length));
            const Tags tags = engine.Read(image.family, path);
            // Only cuts below the threshold must fail; at or above it the file may be read or
            // refused, so only the range of Result is checked next.
            if (length < image.invalidBelow) {
                EXPECT_EQ(tags.Result, 1) << image.name << " cut to " << length;
            }
            ASSERT_TRUE(tags.Result == 0 || tags.Result == 1) << image.name << " cut to " << length;
            if (tags.Result == 0) {
                // A success on a cut file must still give a usable duration, never NaN, infinity
                // or a negative number.
                EXPECT_TRUE(std::isfinite(tags.Duration) && tags.Duration >= 0)
                    << image.name << " cut to " << length;
            }
        }
    }
}

TEST(BrokenFiles, RandomBytesAndWrongMagic) {
    // The fixed seed makes the 64 KiB of noise the same on every run; each draw is narrowed to a
    // char.
    std::mt19937 random(20240611);
    QByteArray noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = char(random());
    TempTree tree;
    Engine engine;
    const QString empty = tree.write(QStringLiteral("empty"), {});
    const QString randomFile = tree.write(QStringLiteral("random"), noise);
    for (const Valid& image : ValidImages()) {
        // Every family must refuse both the empty file and the noise.
        EXPECT_EQ(engine.Read(image.family, empty).Result, 1) << image.name;
        EXPECT_EQ(engine.Read(image.family, randomFile).Result, 1) << image.name;
        if (image.family == Family::MPEG)
            continue; // MPEG audio has no magic; its header tests are in mpeg_test.cpp
        QByteArray wrongMagic = image.content;
        // Only the second byte changes, so everything after it is still the valid image.
        wrongMagic[1] = '#';
        EXPECT_EQ(engine.Read(image.family, tree.write(QString::fromUtf8(image.name) + u".magic", wrongMagic))
                      .Result,
                  1)
            << image.name;
    }
}

// The same MP3 bytes read with result 0 through their own path. Every family must then refuse them
// through a symbolic link, and must also refuse a fifo and a directory, so refusal depends on the
// kind of path.
TEST(BrokenFiles, OnlyRegularFilesAreOpened) {
    TempTree tree;
    Engine engine;
    const QString mp3 = tree.write(QStringLiteral("real.mp3"), MpegFrames(0xFFFB9000, 6000));
    ASSERT_EQ(engine.Read(Family::MPEG, mp3).Result, 0);
    const QString link = tree.symlink(mp3, QStringLiteral("link.mp3"));
    // A plain blocking open of a fifo that has no writer would stall the test under POSIX.
    const QString fifo = tree.fifo(QStringLiteral("pipe.mp3"));
    for (const QString& path : {link, fifo, tree.mkdir(QStringLiteral("folder.mp3"))})
        for (const Valid& image : ValidImages())
            EXPECT_EQ(engine.Read(image.family, path).Result, 1) << image.name << " " << path.toStdString();
}

// Each case puts a length or count far past the end of the file and still expects result 0, so the
// rest of the file must be read despite the bad field.
TEST(BrokenFiles, HugeLengthFieldsAreCheckedAgainstWhatRemains) {
    QByteArray flac =
        FlacStart(44100, 2, 16, 441000, false) +
        FlacBlock(4, VorbisComments("v", {"TITLE=T"}).replace(0, 4, QByteArray("\xFF\xFF\xFF\x7F", 4)),
                  true) +
        QByteArray(100, 0);
    // The field count sits after the packet type and "vorbis" (7 bytes), the 4-byte vendor length
    // and the 1-byte vendor "v", hence the offset 7 + 4 + 1 past the match.
    QByteArray ogg = OggPage(VorbisIdentification(2, 44100, 128000), 0, 0, 0x02) +
                     OggPage(VorbisCommentPacket("v", {"TITLE=T"}), 0, 1) + QByteArray(5000, 'a') +
                     OggPage({}, 441000, 2, 0x04);
    // The field count says four billion: the reading stops at the end of the file.
    ogg.replace(ogg.indexOf("\x03vorbis") + 7 + 4 + 1, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    QByteArray wma = AsfHeader(
        {AsfFileProperties(128000), AsfStreamProperties(2, 44100, 16000),
         AsfExtendedContentDescription({{QStringLiteral("WM/Title"), 0, AsfString(QStringLiteral("x"))}})});
    wma.replace(wma.size() - 6, 2, QByteArray("\xFF\xFF", 2)); // value length
    wma.replace(24, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));     // object count
    // In the ID3v2 case offset 14 skips the 10-byte tag header and the 4-byte frame ID, so the
    // frame size becomes 0x7FFFFFFF; the Lyrics3 case claims 999999 bytes before the ID3v1 tag.
    const struct {
        const char* name;
        Family family;
        QByteArray content;
        std::int32_t result;
    } cases[] = {
        {"flac vendor length", Family::FLAC, flac, 0},
        {"ogg field count", Family::OggVorbis, ogg, 0},
        {"wma value length and object count", Family::WMA, wma, 0},
        {"id3v2 frame size", Family::MPEG,
         Id3v2Tag(3, {{"TIT2", QByteArray("\x00T", 2)}}).replace(14, 4, QByteArray("\x7F\xFF\xFF\xFF", 4)) +
             MpegFrames(0xFFFB9000, 6000),
         0},
        {"lyrics3 size", Family::MPEG,
         MpegFrames(0xFFFB9000, 6000) + QByteArray("999999LYRICS200") + Id3v1Tag("T", "", "", "", "", 0, 0),
         0},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases)
        EXPECT_EQ(engine.Read(c.family, tree.write(QString::fromUtf8(c.name), c.content)).Result, c.result)
            << c.name;
}

} // namespace
} // namespace sonvera::test
