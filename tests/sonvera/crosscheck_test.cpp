#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// A Python with mutagen: the one on the PATH, else Debian's.
QString MutagenPython() {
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

struct Sample {
    QString name;
    Family family;
    QString program;
    QStringList arguments;
    // How far our figures may lie from mutagen's, from the difference of the two formulas.
    double durationTolerance;
    double bitRateTolerance; // kbit/s; negative: compare with ffprobe's whole-file rate instead
};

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
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 5.0);
    const QString title = QStringLiteral("Cr\u00E8me \u6771\u4EAC \U0001F3B5");
    const auto tagged = [&](const QString& prefix) {
        return QStringList{prefix + u"TITLE=" + title, prefix + u"ARTIST=Artist",    prefix + u"ALBUM=Album",
                           prefix + u"GENRE=Ambient",  prefix + u"TRACKNUMBER=3/12", prefix + u"DATE=2014"};
    };
    const QString lame = QStringLiteral("lame");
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
    const QStringList ffmpeg = {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                                wav};
    const QStringList wmaTags = {QStringLiteral("-metadata"), u"title=" + title,
                                 QStringLiteral("-metadata"), QStringLiteral("artist=Artist"),
                                 QStringLiteral("-metadata"), QStringLiteral("album=Album"),
                                 QStringLiteral("-metadata"), QStringLiteral("genre=Ambient")};

    // MP3 durations: the Part counts the Info frame and the encoder's delay and padding as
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
        // WMA: the whole file over the maximum bit rate counts the header, the packet padding
        // and the index as audio, about a tenth of a file this short.
        {QStringLiteral("tone.wma"), Family::WMA, QStringLiteral("ffmpeg"),
         ffmpeg +
             QStringList{QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
                         QStringLiteral("128k")} +
             wmaTags,
         0.6, 0.5},
    };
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
        ASSERT_EQ(ours.Result, 0) << name;
        EXPECT_EQ(ours.Title, theirs[u"title"].toString()) << name;
        EXPECT_EQ(ours.Artist, theirs[u"artist"].toString()) << name;
        EXPECT_EQ(ours.Album, theirs[u"album"].toString()) << name;
        EXPECT_EQ(ours.Genre, theirs[u"genre"].toString()) << name;
        if (sample.family == Family::MPEG || sample.family == Family::OggVorbis) {
            EXPECT_EQ(ours.Year, theirs[u"date"].toString()) << name;
            EXPECT_EQ(ours.Track, theirs[u"track"].toString().section(u'/', 0, 0).toInt()) << name;
        }
        EXPECT_NEAR(ours.Duration, theirs[u"length"].toDouble(), sample.durationTolerance) << name;
        if (sample.bitRateTolerance >= 0)
            EXPECT_NEAR(ours.BitRate, theirs[u"bitrate"].toDouble(), sample.bitRateTolerance) << name;
        else
            EXPECT_NEAR(ours.BitRate, ProbedBitRate(paths[qsizetype(i)]), -sample.bitRateTolerance) << name;
    }
}

} // namespace
} // namespace sonvera::test
