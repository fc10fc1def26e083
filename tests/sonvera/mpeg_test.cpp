/*
 * Checks how the MPEG reader finds audio frames and works out bit rate and duration. For
 * constant-bit-rate files, timing comes from the audio bytes left once ID3v2, Lyrics3 and ID3v1
 * blocks are set aside. Xing and VBRI headers give the frame count of variable streams, and the
 * bit rate is averaged from their byte count. Most cases are byte images built by the support
 * helpers; others are made by lame and ffmpeg, with ffprobe as a reference, and need those tools.
 * Further cases list headers that are refused and show how far into each block the frame search
 * looks.
 */
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <stdexcept>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// MPEG-1 Layer III, 128 kbit/s, 44,100 Hz, stereo: frames of 417 bytes.
constexpr std::uint32_t Mpeg1At128 = 0xFFFB9000;

// Builds the tag once without padding to learn its size, then again with the difference as
// padding, so asking for 4,096 gives a tag of exactly 4,096 bytes.
QByteArray TagOfSize(int size) {
    const QByteArray bare = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("Padded"))});
    return Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("Padded"))}, size - int(bare.size()));
}

TEST(MPEGAudio, ConstantBitRateDurationFromTheAudioBytes) {
    TempTree tree;
    const QByteArray tag = TagOfSize(4096);
    ASSERT_EQ(tag.size(), 4096);
    // 1,280,000 audio bytes × 8 / 128,000 bit/s = 80 s; the 4,096 tag bytes are not counted.
    const QString path = tree.write(QStringLiteral("cbr.mp3"), tag + MpegFrames(Mpeg1At128, 1280000));
    const Tags tags = Engine().Read(Family::MPEG, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.BitRate, 128);
    EXPECT_DOUBLE_EQ(tags.Duration, 80.0);
    EXPECT_EQ(tags.Title, u"Padded");
}

TEST(MPEGAudio, ID3v1AndLyrics3AreNotCountedAsAudio) {
    TempTree tree;
    const QByteArray lyrics = Lyrics3Block({{"IND", "00"}, {"LYR", "la la"}});
    const QByteArray v1 = Id3v1Tag("T", "A", "L", "2000", "", 0, 0);
    // 160,000 bytes of frames give 10 s only if the Lyrics3 block and the 128-byte ID3v1 tag after
    // them are left out of the audio.
    const QString path = tree.write(QStringLiteral("end.mp3"), MpegFrames(Mpeg1At128, 160000) + lyrics + v1);
    const Tags tags = Engine().Read(Family::MPEG, path);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_DOUBLE_EQ(tags.Duration, 10.0);
}

// Each duration is frames × samples per frame / sample rate. Layer III has 1,152 samples per frame
// in MPEG-1 (144 × 8) and 576 in MPEG-2 and 2.5 (72 × 8). The bit rate comes from the declared
// bytes: 417,960 / 1,000 = 417.96 bytes per frame, and × 44,100 / 144 that is 128,000.25 bit/s,
// given as 128.
TEST(MPEGAudio, VbrHeaderGivesDurationAndAverageBitRate) {
    // Offsets of the VBR header after the side information of each version and channel mode.
    const struct {
        const char* name;
        std::uint32_t header;
        const char* id;
        // The Xing offsets are the 4-byte frame header plus 32, 17 or 9 bytes of side information:
        // 36 for MPEG-1 stereo, 21 for MPEG-1 mono and MPEG-2 stereo, 13 for MPEG-2 mono.
        int offset;
        std::uint32_t frames;
        std::uint32_t bytes;
        // At 48,000 Hz, 3,855 / 10 = 385.5 bytes × 48,000 / 144 = 128,500 bit/s, which is 128.5
        // and becomes 128; 3,885 gives 129.5 and becomes 130. With the padding bit set, 3,865 / 10
        // = 386.5, and less 1 byte that is again 385.5, so 128.
        int bitRate;
        // In the case with VBRI at the mono Xing offset, the expected 5 × 417 × 8 / 128,000 ≈ 0.13
        // s is five 417-byte frames timed at 128 kbit/s.
        double duration;
    } cases[] = {
        {"MPEG-1 stereo Xing", Mpeg1At128, "Xing", 36, 1000, 417960, 128, 1000 * 144 * 8 / 44100.0},
        {"MPEG-1 stereo VBRI", Mpeg1At128, "VBRI", 36, 1000, 417960, 128, 1000 * 144 * 8 / 44100.0},
        {"MPEG-1 mono Xing", 0xFFFB90C0, "Xing", 21, 500, 208980, 128, 500 * 144 * 8 / 44100.0},
        // VBRI lies 32 bytes after the frame header in every version and channel mode.
        {"MPEG-1 mono VBRI", 0xFFFB90C0, "VBRI", 36, 500, 208980, 128, 500 * 144 * 8 / 44100.0},
        {"MPEG-2 stereo VBRI", 0xFFF34000, "VBRI", 36, 400, 41796, 32, 400 * 72 * 8 / 22050.0},
        {"MPEG-2 mono VBRI", 0xFFF340C0, "VBRI", 36, 400, 41796, 32, 400 * 72 * 8 / 22050.0},
        {"MPEG-2.5 VBRI", 0xFFE32000, "VBRI", 36, 300, 31347, 16, 300 * 72 * 8 / 11025.0},
        // At the Xing offset it is not a VBRI header: the constant-bit-rate figures stand.
        {"VBRI at the mono Xing offset", 0xFFFB90C0, "VBRI", 21, 500, 100000, 128, 5 * 417 * 8 / 128000.0},
        {"MPEG-2 stereo Xing", 0xFFF34000, "Xing", 21, 400, 41796, 32, 400 * 72 * 8 / 22050.0},
        {"MPEG-2 mono Xing", 0xFFF340C0, "Xing", 13, 400, 41796, 32, 400 * 72 * 8 / 22050.0},
        {"MPEG-2.5 Xing", 0xFFE32000, "Xing", 21, 300, 31347, 16, 300 * 72 * 8 / 11025.0},
        // Halves go to the even neighbour: 385.5 bytes at 48,000 Hz is 128.5 kbit/s.
        {"half to even down", 0xFFFB9400, "Xing", 36, 10, 3855, 128, 10 * 144 * 8 / 48000.0},
        {"half to even up", 0xFFFB9400, "Xing", 36, 10, 3885, 130, 10 * 144 * 8 / 48000.0},
        // The padding of the first frame is taken off the average length.
        {"padding subtracted", 0xFFFB9600, "Xing", 36, 10, 3865, 128, 10 * 144 * 8 / 48000.0},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        const QString path = tree.write(QString::fromUtf8(c.name) + u".mp3",
                                        VbrStream(c.header, c.id, c.offset, c.frames, c.bytes));
        const Tags tags = engine.Read(Family::MPEG, path);
        EXPECT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.BitRate, c.bitRate) << c.name;
        EXPECT_DOUBLE_EQ(tags.Duration, c.duration) << c.name;
    }
}

TEST(MPEGAudio, LayerIVbrHeaderCounts384SamplesAFrame) {
    // MPEG-2 Layer I, 128 kbit/s at 22,050 Hz: frames of 69 slots of 4 bytes.
    TempTree tree;
    // The frame is 12 × 128,000 / 22,050 = 69.66 slots, cut to 69 of 4 bytes, which is 276 bytes.
    const Tags tags = Engine().Read(
        Family::MPEG, tree.write(QStringLiteral("a.mp1"), VbrStream(0xFFF78000, "Xing", 21, 500, 500 * 276)));
    ASSERT_EQ(tags.Result, 0);
    // 500 frames × 384 samples / 22,050 Hz ≈ 8.71 s; the bit rate is 276 × 8 × 22,050 / 384 =
    // 126,787.5 bit/s, which rounds to 127 kbit/s.
    EXPECT_DOUBLE_EQ(tags.Duration, 500 * 384 / 22050.0);
    EXPECT_EQ(tags.BitRate, 127); // 276 bytes a frame of 384 samples
}

// A Xing header of lame's CBR file ("Info") turned into one without the frame count: the
// flags say which fields follow.
QByteArray WithoutXingFrameCount(QByteArray mp3) {
    // Only a match within the first 200 bytes is accepted.
    const qsizetype at = mp3.indexOf("Info");
    if (at < 0 || at > 200)
        throw std::runtime_error("no Info header");
    // The flags follow the 4-byte tag as a big-endian word; bit 0 says a frame count follows.
    const std::uint32_t flags = qFromBigEndian<std::uint32_t>(mp3.constData() + at + 4);
    if ((flags & 1) == 0)
        throw std::runtime_error("no frame count to take out");
    // Keeps the 108 bytes after the frame count (the byte count, the 100-byte table and the 4-byte
    // quality field), which start 12 bytes in, after tag, flags and frame count.
    const QByteArray rest = mp3.mid(at + 12, 4 + 100 + 4);
    mp3.replace(at, 4, "Xing");
    qToBigEndian<std::uint32_t>(flags & ~1u, mp3.data() + at + 4);
    // Writing them back 4 bytes earlier, over the frame count, gives the layout that the cleared
    // flag describes.
    mp3.replace(at + 8, rest.size(), rest);
    return mp3;
}

// Checked against ffprobe's duration on files made here: Layer I frames (no encoder makes
// them, so they are built of silent frames) and Xing headers without a frame count.
TEST(MPEGAudio, LayerIAndXingWithoutFrameCountAgreeWithFfprobe) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("ffprobe");
    SONVERA_REQUIRE_TOOL("lame");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 6.0);
    const QString mono = SineWav(tree, QStringLiteral("mono.wav"), 6.0, 44100, 1);
    const auto lame = [&](const QString& name, const QStringList& arguments) {
        const QString out = tree.path(name);
        // --quiet comes first, then the caller's options, and the output path last.
        RunTool(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + arguments << out);
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("lame wrote nothing");
        return WithoutXingFrameCount(file.readAll());
    };
    const struct {
        const char* name;
        QByteArray content;
        int bitRate;
    } cases[] = {
        {"layer1-44100.mp1", MpegFrames(0xFFFFC000, 416 * 1000), 384},
        {"layer1-44100-padded.mp1", MpegFrames(0xFFFFA200, 420 * 800), 320},
        {"layer1-32000.mp1", MpegFrames(0xFFFF2800, 96 * 2000), 64},
        {"layer1-mpeg2.mp1", MpegFrames(0xFFF78000, 276 * 500), 128},
        {"xing-stereo.mp3", lame(QStringLiteral("s.mp3"), {QStringLiteral("-b"), QStringLiteral("128"), wav}),
         128},
        {"xing-mono.mp3", lame(QStringLiteral("m.mp3"), {QStringLiteral("-b"), QStringLiteral("64"), mono}),
         64},
        {"xing-mpeg2.mp3",
         lame(QStringLiteral("l.mp3"), {QStringLiteral("-b"), QStringLiteral("64"),
                                        QStringLiteral("--resample"), QStringLiteral("22.05"), wav}),
         64},
    };
    Engine engine;
    for (const auto& c : cases) {
        const QString path = tree.write(QString::fromUtf8(c.name), c.content);
        const double probed = RunTool(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
                                  .trimmed()
                                  .toDouble();
        const Tags tags = engine.Read(Family::MPEG, path);
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.BitRate, c.bitRate) << c.name;
        EXPECT_GT(probed, 1.0) << c.name;
        EXPECT_NEAR(tags.Duration, probed, probed * 0.02) << c.name;
    }
}

TEST(MPEGAudio, XingHeaderOfAThousandFrames) {
    TempTree tree;
    const QString path = tree.write(QStringLiteral("x.mp3"), VbrStream(Mpeg1At128, "Xing", 36, 1000, 417960));
    const Tags tags = Engine().Read(Family::MPEG, path);
    // 1,000 frames × 1,152 / 44,100 = 26.122 s.
    EXPECT_NEAR(tags.Duration, 26.12, 0.005);
}

// Free format is bit-rate index 0; bit-rate index 15, sample-rate index 3, version bits 01 and
// emphasis 2 are reserved values. The last two cases hold valid frames that are too few: one
// 417-byte frame, and 1,500 bytes, which is 0.094 s at 128 kbit/s.
TEST(MPEGAudio, HeadersThatAreNeverAccepted) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"free format", QByteArray(QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(413, '\0')).repeated(20)},
        {"bit-rate index 15", QByteArray("\xFF\xFB\xF0\x00", 4).repeated(2000)},
        {"reserved sample rate", QByteArray("\xFF\xFB\x9C\x00", 4).repeated(2000)},
        {"reserved version", QByteArray("\xFF\xEB\x90\x00", 4).repeated(2000)},
        {"emphasis 2", MpegFrames(0xFFFB9002, 40000)},
        {"single frame", MpegFrames(Mpeg1At128, 417) + QByteArray(3000, 'x')},
        {"under 0.1 seconds", MpegFrames(Mpeg1At128, 1500)},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        const QString path = tree.write(QString::fromUtf8(c.name) + u".mp3", c.content);
        EXPECT_EQ(engine.Read(Family::MPEG, path).Result, 1) << c.name;
    }
}

TEST(MPEGAudio, FrameSearchTriesOnlyTheFirstPositionsOfEachBlock) {
    TempTree tree;
    Engine engine;
    // Audio from 5,000 lies at position 1,542 of the second block and is found there.
    const QString near =
        tree.write(QStringLiteral("near.mp3"), QByteArray(5000, 'x') + MpegFrames(Mpeg1At128, 417000));
    Tags tags = engine.Read(Family::MPEG, near);
    ASSERT_EQ(tags.Result, 0);
    // 417,000 × 8 / 128,000 = 26.0625 s: all the frames count and none of the 5,000 leading bytes
    // do.
    EXPECT_DOUBLE_EQ(tags.Duration, 417000 * 8 / 128000.0);
    // From 5,188 it would start at position 1,730: the frame found is the first one of the
    // third block, at 7,273, and the duration counts from there.
    const QString far =
        tree.write(QStringLiteral("far.mp3"), QByteArray(5188, 'x') + MpegFrames(Mpeg1At128, 417000));
    tags = engine.Read(Family::MPEG, far);
    ASSERT_EQ(tags.Result, 0);
    // 7,273 is 5,188 plus five 417-byte frames, so the five frames before it are dropped along
    // with the 5,188 leading bytes.
    EXPECT_DOUBLE_EQ(tags.Duration, (5188 + 417000 - 7273) * 8 / 128000.0);
}

// Files made by the encoders: the frame tables and the VBR header of real streams.
TEST(MPEGAudio, EncodedStreams) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("lame");
    TempTree tree;
    // A 4-second tone, the length that each encoded file must come close to.
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 4.0);
    const QString mono = SineWav(tree, QStringLiteral("mono.wav"), 4.0, 44100, 1);
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        int bitRate; // 0: a VBR stream, checked against its range
    } cases[] = {
        {"cbr.mp3", QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("128"), wav}, 128},
        {"vbr.mp3", QStringLiteral("lame"), {QStringLiteral("-V"), QStringLiteral("2"), wav}, 0},
        {"mono.mp3", QStringLiteral("lame"), {QStringLiteral("-b"), QStringLiteral("64"), mono}, 64},
        {"mpeg2.mp3",
         QStringLiteral("lame"),
         {QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("--resample"), QStringLiteral("22.05"),
          wav},
         32},
        {"mpeg25.mp3",
         QStringLiteral("lame"),
         {QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("--resample"), QStringLiteral("11.025"),
          wav},
         16},
        {"layer2.mp2",
         QStringLiteral("ffmpeg"),
         {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), wav,
          QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"), QStringLiteral("192k")},
         192},
    };
    Engine engine;
    for (const auto& c : cases) {
        const QString out = tree.path(QString::fromUtf8(c.name));
        QStringList arguments = c.arguments;
        // Only lame gets --quiet; both programs take the output path last.
        if (c.program == u"lame")
            arguments.prepend(QStringLiteral("--quiet"));
        arguments << out;
        RunTool(c.program, arguments);
        const Tags tags = engine.Read(Family::MPEG, out);
        ASSERT_EQ(tags.Result, 0) << c.name;
        if (c.bitRate != 0)
            EXPECT_EQ(tags.BitRate, c.bitRate) << c.name;
        else
            EXPECT_TRUE(tags.BitRate >= 32 && tags.BitRate <= 320) << c.name << " " << tags.BitRate;
        // Encoder delay and padding add at most a few frames.
        EXPECT_NEAR(tags.Duration, 4.0, 0.15) << c.name;
        // The encoder options set no tag values, so the title must read empty and the track 0.
        EXPECT_EQ(tags.Title, u"") << c.name;
        EXPECT_EQ(tags.Track, 0) << c.name;
    }
}

} // namespace
} // namespace sonvera::test
