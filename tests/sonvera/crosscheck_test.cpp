#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <stdexcept>
#include <unistd.h>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// A Python with mutagen: the one on the PATH, else Debian's.
QString MutagenPython() {
    // Each candidate must first be found by HaveTool, then must run an import of mutagen. Any
    // exception from RunTool, as when the import fails, moves on to the next. An empty string
    // means none worked, which the tests turn into a skip.
    for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        if (!HaveTool(python))
            continue;
        try {
            RunTool(python, {QStringLiteral("-c"), QStringLiteral("import mutagen")});
            return python;
        } catch (const std::exception&) {
        }
    }
    return {};
}

// The bit rate ffprobe gives the whole file, in kilobits per second.
double ProbedBitRate(const QString& path) {
    const QByteArray out =
        RunTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=bit_rate"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    return out.trimmed().toDouble() / 1000;
}

// The duration ffprobe gives the whole file, in seconds.
double ProbedDuration(const QString& path) {
    // Same ffprobe query as ProbedBitRate, but for the format's duration, which is already in
    // seconds and so is not scaled.
    const QByteArray out =
        RunTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    return out.trimmed().toDouble();
}

// Throws when the file cannot be opened, which fails the calling test instead of comparing empty
// bytes.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// One encoded file: the tool that makes it and its options; the input and output paths are
// appended later, by program.
struct Sample {
    QString name;
    Family family;
    QString program;
    QStringList arguments;
    // How far our figures may lie from mutagen's, from the difference of the two formulas.
    double durationTolerance;
    double bitRateTolerance; // kbit/s; negative: compare with ffprobe's whole-file rate instead
};

// All tools are required up front, since every sample is made in one loop and the script reads
// them all in one run.
TEST(CrossCheck, TextsTrackDurationAndBitRateAgreeWithMutagen) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("ffprobe");
    SONVERA_REQUIRE_TOOL("lame");
    SONVERA_REQUIRE_TOOL("oggenc");
    SONVERA_REQUIRE_TOOL("flac");
    const QString python = MutagenPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed";

    TempTree tree;
    // A five-second sine WAV feeds every encoder, so all durations are compared around 5 s.
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 5.0);
    const QString title = QStringLiteral("Cr\u00E8me \u6771\u4EAC \U0001F3B5");
    // The same six tags with a prefix, e.g. "--tag=TITLE=" plus the title for flac, and bare
    // "TITLE=..." after each -c for oggenc.
    const auto tagged = [&](const QString& prefix) {
        return QStringList{prefix + u"TITLE=" + title, prefix + u"ARTIST=Artist",    prefix + u"ALBUM=Album",
                           prefix + u"GENRE=Ambient",  prefix + u"TRACKNUMBER=3/12", prefix + u"DATE=2014"};
    };
    const QString lame = QStringLiteral("lame");
    // LAME gets the tags through its own options, as UTF-16 ID3v2. Its genre is Rock while the
    // other files use Ambient, which holds because each file is compared only with mutagen's
    // reading of that same file.
    const QStringList lameTags = {QStringLiteral("--quiet"),
                                  QStringLiteral("--add-id3v2"),
                                  QStringLiteral("--id3v2-utf16"),
                                  QStringLiteral("--tt"),
                                  title,
                                  QStringLiteral("--ta"),
                                  QStringLiteral("Artist"),
                                  QStringLiteral("--tl"),
                                  QStringLiteral("Album"),
                                  QStringLiteral("--tg"),
                                  QStringLiteral("Rock"),
                                  QStringLiteral("--tn"),
                                  QStringLiteral("3/12"),
                                  QStringLiteral("--ty"),
                                  QStringLiteral("2014")};
    QStringList oggArguments = {QStringLiteral("-Q")};
    for (const QString& tag : tagged({}))
        oggArguments << QStringLiteral("-c") << tag;
    QStringList flacArguments = {QStringLiteral("--silent")};
    for (const QString& tag : tagged(QStringLiteral("--tag=")))
        flacArguments << tag;
    // ffmpeg's input options; the output path is appended last in the loop below.
    const QStringList ffmpeg = {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                                wav};
    const QStringList wmaTags = {QStringLiteral("-metadata"), u"title=" + title,
                                 QStringLiteral("-metadata"), QStringLiteral("artist=Artist"),
                                 QStringLiteral("-metadata"), QStringLiteral("album=Album"),
                                 QStringLiteral("-metadata"), QStringLiteral("genre=Ambient")};

    // MP3 durations: Sonvera counts the Info frame and the encoder's delay and padding as
    // audio, mutagen takes them off (a few frames of 26 to 52 ms).
    const std::vector<Sample> samples = {
        {QStringLiteral("cbr.mp3"), Family::MPEG, lame,
         lameTags + QStringList{QStringLiteral("-b"), QStringLiteral("192")}, 0.15, 0.5},
        {QStringLiteral("vbr.mp3"), Family::MPEG, lame,
         lameTags + QStringList{QStringLiteral("-V"), QStringLiteral("3")}, 0.15, 3},
        {QStringLiteral("mpeg2.mp3"), Family::MPEG, lame,
         lameTags + QStringList{QStringLiteral("-b"), QStringLiteral("48"), QStringLiteral("--resample"),
                                QStringLiteral("24")},
         0.15, 0.5},
        {QStringLiteral("mpeg25.mp3"), Family::MPEG, lame,
         lameTags + QStringList{QStringLiteral("-b"), QStringLiteral("24"), QStringLiteral("--resample"),
                                QStringLiteral("12")},
         0.2, 0.5},
        {QStringLiteral("layer2.mp2"), Family::MPEG, QStringLiteral("ffmpeg"),
         ffmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"),
                              QStringLiteral("160k")},
         0.15, 0.5},
        // Ogg and FLAC: both sides divide the sample count by the rate. The Ogg bit rate is the
        // whole file's over the duration, as ffprobe gives it (mutagen gives the nominal rate);
        // the FLAC one the audio's after the metadata, as mutagen gives it.
        {QStringLiteral("tone.ogg"), Family::OggVorbis, QStringLiteral("oggenc"), oggArguments, 1e-6, -1},
        {QStringLiteral("tone.flac"), Family::FLAC, QStringLiteral("flac"), flacArguments, 1e-6, 1},
        // WMA: both take the play duration less the preroll.
        {QStringLiteral("tone.wma"), Family::WMA, QStringLiteral("ffmpeg"),
         ffmpeg +
             QStringList{QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
                         QStringLiteral("128k")} +
             wmaTags,
         1e-6, 0.5},
    };
    // Arguments are completed per program: oggenc and flac take -o with the output, then the WAV;
    // lame takes the WAV, then the output; ffmpeg already has its input and gets the output last.
    QStringList paths;
    for (const Sample& sample : samples) {
        const QString out = tree.path(sample.name);
        QStringList arguments = sample.arguments;
        if (sample.program == u"oggenc")
            arguments << QStringLiteral("-o") << out << wav;
        else if (sample.program == u"flac")
            arguments << QStringLiteral("-o") << out << wav;
        else if (sample.program == u"lame")
            arguments << wav << out;
        else
            arguments << out;
        RunTool(sample.program, arguments);
        paths << out;
    }
    // One script run covers all files; its array is matched to samples by index, so the size check
    // must pass before any indexing.
    const QJsonArray reference =
        QJsonDocument::fromJson(
            RunTool(python, QStringList{QStringLiteral(SONVERA_CROSSCHECK_SCRIPT)} + paths))
            .array();
    ASSERT_EQ(reference.size(), qsizetype(samples.size()));

    Engine engine;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        const QJsonObject theirs = reference[qsizetype(i)].toObject();
        const Tags ours = engine.Read(sample.family, paths[qsizetype(i)]);
        const std::string name = sample.name.toStdString();
        // ASSERT, because the field checks below mean nothing when the read failed.
        ASSERT_EQ(ours.Result, 0) << name;
        EXPECT_EQ(ours.Title, theirs[u"title"].toString()) << name;
        EXPECT_EQ(ours.Artist, theirs[u"artist"].toString()) << name;
        EXPECT_EQ(ours.Album, theirs[u"album"].toString()) << name;
        EXPECT_EQ(ours.Genre, theirs[u"genre"].toString()) << name;
        // Year and track are checked only for MPEG and Ogg; the track is the number before the
        // slash, e.g. "3/12" gives 3.
        if (sample.family == Family::MPEG || sample.family == Family::OggVorbis) {
            EXPECT_EQ(ours.Year, theirs[u"date"].toString()) << name;
            EXPECT_EQ(ours.Track, theirs[u"track"].toString().section(u'/', 0, 0).toInt()) << name;
        }
        EXPECT_NEAR(ours.Duration, theirs[u"length"].toDouble(), sample.durationTolerance) << name;
        // A negative tolerance selects ffprobe's whole-file rate and is used without its sign,
        // e.g. -1 allows 1 kbit/s.
        if (sample.bitRateTolerance >= 0)
            EXPECT_NEAR(ours.BitRate, theirs[u"bitrate"].toDouble(), sample.bitRateTolerance) << name;
        else
            EXPECT_NEAR(ours.BitRate, ProbedBitRate(paths[qsizetype(i)]), -sample.bitRateTolerance) << name;
    }
}

// The header rules real writers use, each file made here, read by us, by mutagen and by
// ffprobe. Texts must match mutagen's exactly; durations lie within 2 % of ffprobe's (and of
// mutagen's where it reads the file), bit rates within a few kbit/s.
TEST(CrossCheck, HeaderRulesOfRealWritersAgreeWithMutagenAndFfprobe) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("ffprobe");
    SONVERA_REQUIRE_TOOL("lame");
    SONVERA_REQUIRE_TOOL("oggenc");
    // vorbiscomment rewrites the Ogg comments below; no FLAC file is encoded here, so flac is not
    // required.
    SONVERA_REQUIRE_TOOL("vorbiscomment");
    const QString python = MutagenPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed";

    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 5.0);
    // A one-channel five-second tone for the mono Xing file.
    const QString mono = SineWav(tree, QStringLiteral("mono.wav"), 5.0, 44100, 1);
    // Runs lame quietly and returns the file's bytes; + binds tighter than <<, so the output path
    // lands after all the arguments, e.g. -b 128 tone.wav plain.mp3.
    const auto lame = [&](const QString& name, const QStringList& arguments) {
        const QString out = tree.path(name);
        RunTool(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + arguments << out);
        return FileBytes(out);
    };
    // A 128 kbit/s MP3 made with no tag options, reused after each handmade ID3v2 tag and as the
    // source of the first Xing variant.
    const QByteArray audio =
        lame(QStringLiteral("plain.mp3"), {QStringLiteral("-b"), QStringLiteral("128"), wav});

    // UTF-16 texts with 0xFF bytes, which unsynchronisation changes.
    const QString title = QStringLiteral("\u00FFvre \u6771\u4EAC");
    const QString artist = QStringLiteral("Artist \u00FF");
    // Frame IDs follow the version: three letters for 2.2, and the year as TYE, TDRC for 2.4, or
    // TYER; title and artist are UTF-16 with a BOM.
    const auto frames = [&](int version) {
        const bool v22 = version == 2;
        return std::vector<Id3Frame>{TextFrame(v22 ? "TT2" : "TIT2", title, TextEncoding::Utf16Bom),
                                     TextFrame(v22 ? "TP1" : "TPE1", artist, TextEncoding::Utf16Bom),
                                     TextFrame(v22 ? "TAL" : "TALB", QStringLiteral("Album")),
                                     TextFrame(v22 ? "TCO" : "TCON", QStringLiteral("Rock")),
                                     TextFrame(v22 ? "TRK" : "TRCK", QStringLiteral("3/12")),
                                     TextFrame(v22            ? "TYE"
                                               : version == 4 ? "TDRC"
                                                              : "TYER",
                                               QStringLiteral("2014"))};
    };
    // The version 2.4 frames, each rebuilt with Id3v24FrameData's second argument set and frame
    // flags 0x03, for the per-frame unsynchronisation the file name states.
    const auto unsynchronisedFrames = [&]() {
        std::vector<Id3Frame> out;
        for (const Id3Frame& frame : frames(4))
            out.push_back({frame.Id, Id3v24FrameData(frame.Data, true), 0x03});
        return out;
    };
    const QByteArray v3Extended = QByteArray("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00", 10);
    const QByteArray v4Extended = Syncsafe32(6) + QByteArray("\x01\x00", 2);

    // Turns the LAME Info header into a Xing header without a frame count. The tag becomes Xing,
    // the lowest flag bit is cleared, and the 108 bytes after the count move back four bytes over
    // it. From the tag, the flags are at +4, the count at +8 and the rest from +12. The size does
    // not change, so the last four of those bytes stay duplicated.
    const auto withoutFrameCount = [](QByteArray mp3) {
        const qsizetype at = mp3.indexOf("Info");
        const std::uint32_t flags = qFromBigEndian<std::uint32_t>(mp3.constData() + at + 4);
        const QByteArray rest = mp3.mid(at + 12, 108);
        mp3.replace(at, 4, "Xing");
        qToBigEndian<std::uint32_t>(flags & ~1u, mp3.data() + at + 4);
        mp3.replace(at + 8, rest.size(), rest);
        return mp3;
    };

    // The Ogg file: a cover picture of 200 kB before the texts, so the packet spans pages.
    const QString ogg = tree.path(QStringLiteral("cover.ogg"));
    RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, wav});
    // -w with -c writes the comments listed in comments.txt in place of those oggenc wrote.
    RunTool(QStringLiteral("vorbiscomment"),
            {QStringLiteral("-w"), QStringLiteral("-c"),
             tree.write(QStringLiteral("comments.txt"),
                        "METADATA_BLOCK_PICTURE=" + QByteArray(200000, 'Q') + "\nTITLE=" + title.toUtf8() +
                            "\nARTIST=Artist\nALBUM=Album\nGENRE=Ambient\nDATE=2014\nTRACKNUMBER=3/12\n"),
             ogg});
    // A WMA at 320 kbit/s with the same texts as the first test's WMA.
    const QString wma = tree.path(QStringLiteral("rate320.wma"));
    RunTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), wav,
             QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("320k"),
             QStringLiteral("-metadata"), u"title=" + title, QStringLiteral("-metadata"),
             QStringLiteral("artist=Artist"), QStringLiteral("-metadata"), QStringLiteral("album=Album"),
             QStringLiteral("-metadata"), QStringLiteral("genre=Ambient"), wma});

    struct Made {
        QString name;
        Family family;
        QByteArray content;  // empty: the file is already there
        bool texts;          // compare the texts with mutagen
        bool mutagenReadsIt; // mutagen reads no Layer I
        double bitRateTolerance;
    };
    // A VBRI header that counts the frames that follow it, as its encoder writes it.
    const auto vbri = [](std::uint32_t header, int count) {
        // The byte total is count times one frame's length, e.g. 500 frame lengths for the first
        // VBRI file, and the last argument is count - 1.
        return VbrStream(header, "VBRI", 36, std::uint32_t(count), std::uint32_t(count * FrameLength(header)),
                         count - 1);
    };
    const std::vector<Made> made = {
        {QStringLiteral("id3v23-extended.mp3"), Family::MPEG,
         Id3v2WithHeaderFeatures(Id3v2Tag(3, frames(3)), v3Extended, false) + audio, true, true, 0.5},
        {QStringLiteral("id3v23-unsynchronised.mp3"), Family::MPEG,
         Id3v2WithHeaderFeatures(Id3v2Tag(3, frames(3), 32), {}, true) + audio, true, true, 0.5},
        {QStringLiteral("id3v22-unsynchronised.mp3"), Family::MPEG,
         Id3v2WithHeaderFeatures(Id3v2Tag(2, frames(2)), {}, true) + audio, true, true, 0.5},
        {QStringLiteral("id3v24-extended.mp3"), Family::MPEG,
         Id3v2WithHeaderFeatures(Id3v2Tag(4, frames(4)), v4Extended, false) + audio, true, true, 0.5},
        {QStringLiteral("id3v24-unsynchronised-frames.mp3"), Family::MPEG,
         Id3v2Tag(4, unsynchronisedFrames()) + audio, true, true, 0.5},
        {QStringLiteral("cover.ogg"), Family::OggVorbis, {}, true, true, -1},
        {QStringLiteral("rate320.wma"), Family::WMA, {}, true, true, 0.5},
        {QStringLiteral("xing-no-frame-count.mp3"), Family::MPEG, withoutFrameCount(audio), false, true, 0.5},
        {QStringLiteral("xing-no-frame-count-mono.mp3"), Family::MPEG,
         withoutFrameCount(lame(QStringLiteral("m.mp3"), {QStringLiteral("-b"), QStringLiteral("64"), mono})),
         false, true, 0.5},
        {QStringLiteral("vbri-mpeg1-mono.mp3"), Family::MPEG, vbri(0xFFFB90C0, 500), false, true, 1},
        {QStringLiteral("vbri-mpeg2.mp3"), Family::MPEG, vbri(0xFFF34000, 400), false, true, 1},
        {QStringLiteral("vbri-mpeg25-mono.mp3"), Family::MPEG, vbri(0xFFE320C0, 300), false, true, 1},
        // mutagen keeps what follows a null; our texts end there (compared up to the null).
        {QStringLiteral("null-in-value.flac"), Family::FLAC,
         FlacStart(44100, 2, 16, 220500, false) +
             FlacBlock(4,
                       VorbisComments("v", {QByteArray("TITLE=One \0Two", 14), "ARTIST=Artist", "ALBUM=Album",
                                            "GENRE=Ambient", "DATE=2014", "TRACKNUMBER=3"}),
                       true) +
             QByteArray(100000, '\x55'),
         true, true, 1},
        {QStringLiteral("layer1-44100.mp1"), Family::MPEG, MpegFrames(0xFFFFC000, 416 * 1000), false, false,
         0.5},
        {QStringLiteral("layer1-mpeg2.mp1"), Family::MPEG, MpegFrames(0xFFF78000, 276 * 500), false, false,
         0.5},
    };
    // The first file again under a name that is not UTF-8, reached through U+DCFF.
    const std::string folder = QFile::encodeName(tree.path()).toStdString();
    // A name with the byte 0xFF, which is not valid UTF-8, in the same folder as the other files.
    const std::string rawName = folder + "/raw-\xff.mp3";

    // The script path comes first, then one path per Made entry in order, so the answers line up
    // with ourPaths.
    QStringList arguments = {QStringLiteral(SONVERA_CROSSCHECK_SCRIPT)};
    std::vector<QString> ourPaths;
    for (const Made& file : made) {
        // Empty content means oggenc or ffmpeg already made the file above, and only its path is
        // needed.
        const QString path =
            file.content.isEmpty() ? tree.path(file.name) : tree.write(file.name, file.content);
        ourPaths.push_back(path);
        arguments << path;
    }
    // A hard link gives the first file's exact bytes to the raw name; ASSERT, because the last
    // comparison needs it.
    ASSERT_EQ(::link(QFile::encodeName(ourPaths[0]).constData(), rawName.c_str()), 0);
    // Appended last, at index made.size(), the slot the loop below treats as the raw name.
    ourPaths.push_back(tree.path() + u"/raw-" + QChar(0xDCFF) + u".mp3");
    // mutagen's side receives the raw bytes as hex text after "hex:", e.g. the 0xFF byte as "ff",
    // so no undecodable byte passes through the argument list.
    arguments << u"hex:" + QString::fromLatin1(QByteArray::fromStdString(rawName).toHex());

    const QJsonArray reference = QJsonDocument::fromJson(RunTool(python, arguments)).array();
    // One answer per Made entry, plus one for the raw name.
    ASSERT_EQ(reference.size(), qsizetype(made.size() + 1));

    Engine engine;
    // Counters for the summary line printed at the end.
    int files = 0, fields = 0;
    // Cuts mutagen's text at its first null before comparing: "One \0Two" becomes "One ". With no
    // null, indexOf gives -1, for which left returns the whole string.
    const auto compare = [&](const QString& ours, const QJsonObject& theirs, const char16_t* key,
                             const std::string& name) {
        const QString value = theirs[QStringView(key)].toString();
        EXPECT_EQ(ours, value.left(value.indexOf(QChar(0))))
            << name << " " << QString::fromUtf16(key).toStdString();
        ++fields;
    };
    for (std::size_t i = 0; i < ourPaths.size(); ++i) {
        // The last path is the raw name of the first file.
        const Made& sample = i < made.size() ? made[i] : made[0];
        const std::string name = i < made.size() ? sample.name.toStdString() : std::string("raw-\\xff.mp3");
        const QJsonObject theirs = reference[qsizetype(i)].toObject();
        const Tags ours = engine.Read(sample.family, ourPaths[i]);
        ASSERT_EQ(ours.Result, 0) << name;
        ++files;
        // ffprobe reads the first file's own path for the raw entry: the same bytes under a UTF-8
        // name.
        const QString probePath = i < made.size() ? ourPaths[i] : ourPaths[0];
        const double probed = ProbedDuration(probePath);
        // Within 2 % of ffprobe, e.g. 0.1 s for a five-second file.
        EXPECT_NEAR(ours.Duration, probed, probed * 0.02) << name << " against ffprobe";
        ++fields;
        // For Layer I, mutagen must report an error and the bit rate is checked against ffprobe
        // instead; the error check fails once mutagen reads these files.
        if (!sample.mutagenReadsIt) {
            EXPECT_TRUE(theirs.contains(u"error")) << name << ": mutagen now reads it; compare with it";
            EXPECT_NEAR(ours.BitRate, ProbedBitRate(probePath), sample.bitRateTolerance) << name;
            ++fields;
            continue;
        }
        // ASSERT, since the length and bitrate of an error object would not be real figures.
        ASSERT_FALSE(theirs.contains(u"error")) << name << ": " << theirs[u"error"].toString().toStdString();
        EXPECT_NEAR(ours.Duration, theirs[u"length"].toDouble(), theirs[u"length"].toDouble() * 0.02) << name;
        ++fields;
        // With a negative tolerance, ffprobe's rate must lie within 1 kbit/s, as for cover.ogg.
        if (sample.bitRateTolerance >= 0)
            EXPECT_NEAR(ours.BitRate, theirs[u"bitrate"].toDouble(), sample.bitRateTolerance) << name;
        else
            EXPECT_NEAR(ours.BitRate, ProbedBitRate(probePath), 1) << name;
        ++fields;
        if (!sample.texts)
            continue;
        compare(ours.Title, theirs, u"title", name);
        compare(ours.Artist, theirs, u"artist", name);
        compare(ours.Album, theirs, u"album", name);
        compare(ours.Genre, theirs, u"genre", name);
        if (sample.family != Family::WMA)
            compare(ours.Year, theirs, u"date", name);
        // FLAC reports no track; the WMA file has none.
        if (sample.family == Family::MPEG || sample.family == Family::OggVorbis) {
            // The track is the number before a slash, as in the first test.
            EXPECT_EQ(ours.Track, theirs[u"track"].toString().section(u'/', 0, 0).toInt()) << name;
            ++fields;
        }
    }
    ::unlink(rawName.c_str());
    // Prints how many files and fields were compared, as counted in the loop and in the compare
    // helper.
    std::printf("cross-check of header rules: %d files, %d fields compared\n", files, fields);
}

} // namespace
} // namespace sonvera::test
