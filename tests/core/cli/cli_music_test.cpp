#include "core/compare/audiofiles.h"
#include "support/clirun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// A music folder with tag duplicates in several formats, read by the program as a user runs it.
TEST(CliMusicMode, GroupsByTagsAndPrintsTheTags) {
    TempTree tree, home;
    const QString settings = home.write(u"Kestrix.ini"_s, ""); // the built-in settings
    const struct {
        const char* Name;
        QStringList Tags;
    } files[] = {
        {"a/one.mp3", {u"title=Song One"_s, u"artist=Band"_s, u"tracknumber=1"_s}},
        {"b/One.M4A", {u"title=song one"_s, u"artist=BAND"_s, u"tracknumber=2"_s}},
        {"a/two.ogg", {u"title=Two"_s, u"artist=Band"_s}},
        {"b/two.flac", {u"title=Two"_s, u"artist=Band"_s}},
        {"a/plain.mp3", {}},
        {"b/plain.mp3", {}},
    };
    for (const auto& f : files)
        ASSERT_EQ(MakeAudioFile(tree.path(QString::fromUtf8(f.Name)), 1.0, f.Tags), QString());
    tree.write(u"a/notes.txt"_s, "Song One");

    const CliResult r = RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"music"_s,
                                u"--no-skip-temp-files"_s, u"--format"_s, u"json"_s, tree.path()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.Out).object();
    const QJsonArray groups = doc[u"groups"].toArray();
    ASSERT_EQ(groups.size(), 2) << r.Out.toStdString();
    QStringList titles;
    for (const QJsonValue g : groups) {
        const QJsonArray members = g[u"files"].toArray();
        ASSERT_EQ(members.size(), 2);
        EXPECT_TRUE(g[u"crc32"].isNull());
        for (const QJsonValue m : members) {
            const QJsonObject tags = m[u"tags"].toObject();
            EXPECT_GT(tags[u"duration"].toDouble(), 0.9);
            EXPECT_GT(tags[u"bitrate"].toInt(), 0);
            titles << tags[u"title"].toString().toLower() + u'|' +
                          QFileInfo(m[u"path"].toString()).fileName();
        }
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"song one|One.M4A"_s, u"song one|one.mp3"_s, u"two|two.flac"_s,
                                   u"two|two.ogg"_s}));
    EXPECT_EQ(doc[u"totals"][u"filesScanned"].toInt(), 6); // the music masks leave notes.txt out

    // Track as well: the two "Song One" files differ in it.
    const CliResult track =
        RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"music"_s, u"--no-skip-temp-files"_s,
                u"--tags"_s, u"title,artist,track"_s, u"--format"_s, u"csv"_s, tree.path()});
    ASSERT_EQ(track.ExitCode, 0) << track.Err.toStdString();
    EXPECT_TRUE(track.Out.startsWith(
        "group,size,crc32,path,title,artist,album,track,year,genre,duration,bitrate,selected\r\n"));
    EXPECT_EQ(track.Out.count("\r\n"), 3) << track.Out.toStdString(); // the header and the "Two" pair
    EXPECT_TRUE(track.Out.contains(",Two,Band,,0,,,"));

    const CliResult bad = RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"music"_s, u"--tags"_s,
                                  u"title,colour"_s, tree.path()});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_TRUE(bad.Err.contains(u"--tags"_s));
}

// Tags read on one thread and on several give the same groups in the same order.
TEST(CliMusicMode, OneThreadAndManyGiveTheSameResult) {
    TempTree tree, home;
    const QString settings = home.write(u"Kestrix.ini"_s, ""); // the built-in settings
    const QStringList bases{u"base.mp3"_s, u"base.m4a"_s, u"base.ogg"_s};
    for (const QString& base : bases)
        ASSERT_EQ(MakeAudioFile(home.path(base), 0.5, {}), QString());
    // 120 files, 20 titles by 2 artists in three formats: many runs, some of one file.
    QStringList jobs;
    for (int i = 0; i < 120; ++i) {
        const QString& base = bases[i % 3];
        const QString path = tree.path(u"d%1/f%2.%3"_s.arg(i % 7).arg(i).arg(QFileInfo(base).suffix()));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(home.path(base), path));
        jobs << path << u"Title %1"_s.arg(i % 20) << (i % 11 == 0 ? u"Other"_s : u"Artist"_s);
    }
    ASSERT_EQ(SetTitlesAndArtists(jobs), QString());
    // Without the checksum cache: the second run would take from it what the first one learnt, and
    // its count of files answered from the cache is part of the output.
    QByteArray outputs[2];
    for (int t = 0; t < 2; ++t) {
        const CliResult r = RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"music"_s,
                                    u"--no-skip-temp-files"_s, u"--cache"_s, u"off"_s, u"--threads"_s,
                                    t == 0 ? u"1"_s : u"4"_s, u"--format"_s, u"json"_s, tree.path()});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        outputs[t] = r.Out;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    const QJsonObject doc = QJsonDocument::fromJson(outputs[0]).object();
    EXPECT_EQ(doc[u"totals"][u"filesScanned"].toInt(), 120);
    EXPECT_GE(doc[u"totals"][u"groups"].toInt(), 20);
}

// The program copied to a folder without the tag library: no music mode, and a settings file that
// names it starts in CRC32 mode.
TEST(CliMusicMode, WithoutTheLibraryMusicModeIsUnavailable) {
    TempTree bin, tree, home;
    const QString program = bin.path(u"kestrix-cli"_s);
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(KESTRIX_CLI_PATH), program));
    tree.write(u"a.mp3"_s, "same bytes");
    tree.write(u"b.mp3"_s, "same bytes");
    const QString settings = home.write(u"Kestrix.ini"_s, "[Compare Mode]\nCompareMode=3\n");

    const CliResult refused = RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"music"_s,
                                      u"--no-skip-temp-files"_s, tree.path()},
                                     program);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains(u"Music mode is not available"_s)) << refused.Err.toStdString();

    const CliResult fallback = RunCli({u"scan"_s, u"--settings"_s, settings, u"--no-skip-temp-files"_s,
                                       u"--format"_s, u"json"_s, tree.path()},
                                      program);
    ASSERT_EQ(fallback.ExitCode, 0) << fallback.Err.toStdString();
    const QJsonArray groups = QJsonDocument::fromJson(fallback.Out).object()[u"groups"].toArray();
    ASSERT_EQ(groups.size(), 1) << fallback.Out.toStdString();
    EXPECT_TRUE(groups[0][u"crc32"].isString()); // CRC32 mode
    EXPECT_TRUE(fallback.Err.contains(u"Note: music-tag mode"_s)) << fallback.Err.toStdString();

    // The same settings with the library beside the program run in music mode: no tags, no group.
    const CliResult music = RunCli({u"scan"_s, u"--settings"_s, settings, u"--no-skip-temp-files"_s,
                                    u"--format"_s, u"json"_s, tree.path()});
    ASSERT_EQ(music.ExitCode, 0) << music.Err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(music.Out).object()[u"groups"].toArray().isEmpty())
        << music.Out.toStdString();
}

} // namespace
} // namespace kestrix::test
