/*
 * Builds audio fixtures for tests by running outside programs: ffmpeg encodes a sine tone into the
 * target file, and the system Python with mutagen writes or reads its tags. Every helper goes
 * through Run, which starts one process and waits for it. A timeout, crash or non-zero exit
 * becomes the program name followed by its stderr text, so an empty string means success. The
 * Python scripts open the file that ffmpeg wrote, so MakeAudioFile must come before
 * SetTitlesAndArtists or MutagenRead.
 */
#include "audiofiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// mutagen of the system Python (the python3-mutagen package).
constexpr auto Python = "/usr/bin/python3";

// Each argument after the path is split at its first '=' only, so a value may itself contain '='.
// Each key gets a one-element list, which replaces any earlier values.
const char* const TagScript = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
if f.tags is None:
    f.add_tags()
for kv in sys.argv[2:]:
    k, v = kv.split('=', 1)
    f[k] = [v]
f.save()
)";

// Reads the arguments in triples of path, title and artist. A count that is not a multiple of
// three makes the index lookup raise, and Run then returns the Python error.
const char* const ManyScript = R"(
import sys, mutagen
a = sys.argv[1:]
for i in range(0, len(a), 3):
    f = mutagen.File(a[i], easy=True)
    if f.tags is None:
        f.add_tags()
    f['title'] = [a[i + 1]]
    f['artist'] = [a[i + 2]]
    f.save()
)";

// Keeps only the first value of each tag. A file without tags yields an object holding just
// "length".
const char* const ReadScript = R"(
import sys, json, mutagen
f = mutagen.File(sys.argv[1], easy=True)
out = {k: v[0] for k, v in (f.tags or {}).items()}
out['length'] = f.info.length
print(json.dumps(out))
)";

// out is filled only when the process succeeded, so callers see no partial output after a failure.
QString Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    // The timeout is 60000 ms.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + u": "_s + QString::fromUtf8(p.readAllStandardError());
    if (out != nullptr)
        *out = p.readAllStandardOutput();
    return {};
}

} // namespace

QString MakeAudioFile(const QString& path, double seconds, const QStringList& tags, int bitRateK) {
    // The result is not checked; a missing folder shows up as ffmpeg's error instead.
    QDir().mkpath(QFileInfo(path).path());
    // The suffix is lowercased, so "X.MP3" also selects the MP3 codec. Any suffix not matched
    // below gets FLAC.
    const QString ext = QFileInfo(path).suffix().toLower();
    QStringList codec;
    if (ext == u"mp3")
        codec = {u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"%1k"_s.arg(bitRateK)};
    else if (ext == u"m4a" || ext == u"mp4")
        codec = {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"%1k"_s.arg(bitRateK)};
    else if (ext == u"ogg")
        codec = {u"-c:a"_s, u"libvorbis"_s};
    else
        codec = {u"-c:a"_s, u"flac"_s};
    // "-v error" limits stderr to errors, so a returned message stays short. "-y" overwrites an
    // existing file.
    QStringList args{u"-v"_s,
                     u"error"_s,
                     u"-y"_s,
                     u"-f"_s,
                     u"lavfi"_s,
                     u"-i"_s,
                     u"sine=frequency=440:sample_rate=44100:duration=%1"_s.arg(seconds)};
    args += codec;
    // Dropping all metadata means the only tags in the file are those written afterwards.
    args += {u"-map_metadata"_s, u"-1"_s, path};
    if (QString e = Run(u"ffmpeg"_s, args); !e.isEmpty())
        return e;
    if (tags.isEmpty())
        return {};
    return Run(QString::fromLatin1(Python),
               QStringList{u"-c"_s, QString::fromLatin1(TagScript), path} + tags);
}

QString SetTitlesAndArtists(const QStringList& pathTitleArtist) {
    return Run(QString::fromLatin1(Python),
               QStringList{u"-c"_s, QString::fromLatin1(ManyScript)} + pathTitleArtist);
}

QJsonObject MutagenRead(const QString& path) {
    QByteArray out;
    // Any failure, and output that is not a JSON object, both give an empty object.
    if (!Run(QString::fromLatin1(Python), {u"-c"_s, QString::fromLatin1(ReadScript), path}, &out).isEmpty())
        return {};
    return QJsonDocument::fromJson(out).object();
}

} // namespace kestrix::test
