/*
 * Tests the music tag layer. It maps file extensions to tag families and lists where the shared
 * library is looked for. It checks that a binding without the library changes nothing, and looks
 * up genre names by number. It compares tags read from real ffmpeg/mutagen-made files with
 * mutagen's own reading. Files the library cannot read, or that have a non-music extension, must
 * leave TAudioInfo at its default.
 */
#include "audiofiles.h"
#include "core/compare/mp4reader.h"
#include "core/compare/sonverabinding.h"
#include "support/tempdir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QJsonObject>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// The folder comes from the KESTRIX_SONVERA_DIR compile-time define and is passed to the binding
// as if it were the program's folder.
QString LibraryFolder() {
    return QString::fromUtf8(KESTRIX_SONVERA_DIR);
}

// Only the last extension counts, in any letter case. "song.mp3.bak" and a bare "mp3" give None,
// "mp3pro" counts as Mpeg, and "aac" has no family.
TEST(TagFamily, ExtensionsInUpperCase) {
    const std::pair<const char*, TTagFamily> cases[] = {
        {"song.Mp3", TTagFamily::Mpeg},      {"song.MP2", TTagFamily::Mpeg},
        {"song.mp3pro", TTagFamily::Mpeg},   {"song.wma", TTagFamily::Wma},
        {"song.Ogg", TTagFamily::OggVorbis}, {"song.flac", TTagFamily::Flac},
        {"song.ra", TTagFamily::RealMedia},  {"song.RM", TTagFamily::RealMedia},
        {"song.m4a", TTagFamily::Mp4},       {"song.MP4", TTagFamily::Mp4},
        {"song.aac", TTagFamily::None},      {"song", TTagFamily::None},
        {"song.mp3.bak", TTagFamily::None},  {"mp3", TTagFamily::None},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(TagFamilyOf(QString::fromUtf8(name)), family) << name;
}

// For a program folder the order is: beside the program, then the sibling lib folder, then the
// bare name left to the system loader's search.
TEST(SonveraBinding, LooksBesideTheProgramThenInLibThenTheSystem) {
    EXPECT_EQ(TSonveraBinding::Candidates(u"/opt/kestrix/bin"_s),
              (QStringList{u"/opt/kestrix/bin/libsonvera.so.1"_s, u"/opt/kestrix/lib/libsonvera.so.1"_s,
                           u"libsonvera.so.1"_s}));
}

// With an empty folder no library loads, so genre lookups return empty and ReadAudioInfo leaves
// the caller's values as they were (the title stays "kept").
TEST(SonveraBinding, WithoutTheLibraryMusicModeIsUnavailable) {
    TempTree empty;
    const TSonveraBinding binding(empty.path(u"bin"_s));
    ASSERT_FALSE(binding.Available()) << "found " << binding.LoadedFrom().toStdString();
    EXPECT_TRUE(binding.LookupGenreName(0).isEmpty());
    TAudioInfo info;
    info.Title = u"kept"_s;
    binding.Engine().ReadAudioInfo(empty.path(u"song.mp3"_s), info);
    EXPECT_EQ(info.Title, u"kept"_s);
}

// Genre numbers 0 through 147 have names; 148 and negative numbers give an empty name.
TEST(SonveraBinding, GenreNames) {
    const TSonveraBinding binding(LibraryFolder());
    ASSERT_TRUE(binding.Available());
    EXPECT_EQ(binding.LookupGenreName(0), u"Blues"_s);
    EXPECT_EQ(binding.LookupGenreName(17), u"Rock"_s);
    EXPECT_EQ(binding.LookupGenreName(147), u"Synthpop"_s);
    EXPECT_TRUE(binding.LookupGenreName(148).isEmpty());
    EXPECT_TRUE(binding.LookupGenreName(-1).isEmpty());
}

// Real files made by ffmpeg and tagged by mutagen, read through the library (or the MP4 reader)
// and checked against mutagen's reading of the same files.
TEST(SonveraBinding, ReadsRealFilesAsMutagenDoes) {
    const TSonveraBinding binding(LibraryFolder());
    ASSERT_TRUE(binding.Available());
    TempTree tree;
    const QStringList tags{u"title=Ünïcode Title"_s, u"artist=The Artist"_s, u"album=An Album"_s,
                           u"date=1999"_s,           u"genre=Jazz"_s,        u"tracknumber=3/12"_s};
    // "song.Mp3" also checks that a mixed-case extension still reaches the MP3 reader.
    for (const QString& name : {u"song.Mp3"_s, u"song.m4a"_s, u"song.mp4"_s, u"song.ogg"_s, u"song.flac"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = tree.path(name);
        ASSERT_EQ(MakeAudioFile(path, 3.0, tags), QString());
        const QJsonObject want = MutagenRead(path);
        ASSERT_FALSE(want.isEmpty());
        TAudioInfo info;
        binding.Engine().ReadAudioInfo(path, info);
        EXPECT_EQ(info.Title, want[u"title"].toString());
        EXPECT_EQ(info.Artist, want[u"artist"].toString());
        EXPECT_EQ(info.Album, want[u"album"].toString());
        EXPECT_EQ(info.Year, want[u"date"].toString());
        EXPECT_EQ(info.Genre, want[u"genre"].toString());
        // Mutagen reports "3/12", and only the part before the slash, 3, is compared with Track.
        const int track = want[u"tracknumber"].toString().section(u'/', 0, 0).toInt();
        EXPECT_EQ(info.Track, name.endsWith(u".flac"_s) ? 0 : track); // the FLAC reader gives no track
        const double length = want[u"length"].toDouble();
        // The duration may differ from mutagen's by up to 1 % of the length, about 0.03 s for a 3
        // s file.
        EXPECT_NEAR(info.Duration, length, length / 100);
        EXPECT_GT(info.BitRate, 0);
    }
    // Only some tags set: the empty ones come back empty.
    for (const QString& name : {u"title-only.mp3"_s, u"title-only.ogg"_s}) {
        ASSERT_EQ(MakeAudioFile(tree.path(name), 1.0, {u"title=Just a title"_s}), QString());
        TAudioInfo info;
        binding.Engine().ReadAudioInfo(tree.path(name), info);
        EXPECT_EQ(info.Title, u"Just a title"_s) << name.toStdString();
        EXPECT_TRUE(info.Artist.isEmpty() && info.Album.isEmpty() && info.Genre.isEmpty() &&
                    info.Year.isEmpty());
    }
    // Not a music type: not read at all.
    const QString aac = tree.path(u"song.aac"_s);
    ASSERT_EQ(MakeAudioFile(tree.path(u"copy.m4a"_s), 1.0, tags), QString());
    ASSERT_TRUE(QFile::copy(tree.path(u"copy.m4a"_s), aac));
    TAudioInfo untouched;
    binding.Engine().ReadAudioInfo(aac, untouched);
    EXPECT_EQ(untouched, TAudioInfo());
}

// Each file is 4000 'z' bytes under a music extension. Neither these files nor a missing file may
// put any partial value into TAudioInfo.
TEST(SonveraBinding, FilesTheLibraryRejectsKeepEmptyTags) {
    const TSonveraBinding binding(LibraryFolder());
    ASSERT_TRUE(binding.Available());
    TempTree tree;
    for (const QString& name :
         {u"noise.mp3"_s, u"noise.ogg"_s, u"noise.flac"_s, u"noise.wma"_s, u"noise.m4a"_s}) {
        TAudioInfo info;
        binding.Engine().ReadAudioInfo(tree.write(name, QByteArray(4000, 'z')), info);
        EXPECT_EQ(info, TAudioInfo()) << name.toStdString();
    }
    TAudioInfo missing;
    binding.Engine().ReadAudioInfo(tree.path(u"gone.mp3"_s), missing);
    EXPECT_EQ(missing, TAudioInfo());
}

} // namespace
} // namespace kestrix::test
