/*
 * Helpers for the picture tests: they list the installed sample photographs, run ImageMagick's
 * convert, write an EXIF orientation into a JPEG, and run a picture-mode search end to end.
 */
#include "photoset.h"

#include "core/search/searchchecks.h"
#include "imaging/qtpicturedecoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace kestrix::test {

using namespace Qt::StringLiterals;

QStringList PhotoNames() {
    QStringList names;
    // Only regular .jpg files, sorted by name; chopped(4) drops the extension.
    for (const QString& file : QDir(PhotoFolder).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

QString Magick(const QStringList& args) {
    QProcess p;
    p.start(u"convert"_s, args);
    // Waits up to 60 s; a hang or an error exit returns a message instead of an empty string.
    if (!p.waitForFinished(60000))
        return u"convert did not finish: "_s + p.errorString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"convert %1: %2"_s.arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError()));
    return {};
}

QString SetExifOrientation(const QString& path, int orientation) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray data = file.readAll();
    file.close();
    // The insert at offset 2 below puts the new segment right after this start marker.
    if (!data.startsWith("\xFF\xD8"))
        return u"not a JPEG file"_s;
    // A little-endian TIFF header and one IFD with one SHORT entry: tag 0x0112.
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff += char(orientation);
    tiff += QByteArray(7, '\0'); // the value's padding and no next IFD
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1");
    // The segment length is written big-endian and counts its own two bytes but not the marker,
    // hence app1.size() + 2.
    segment += char((app1.size() + 2) >> 8);
    segment += char((app1.size() + 2) & 0xFF);
    data.insert(2, segment + app1);
    // Truncate drops the old contents before the longer data is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return file.errorString();
    return {};
}

void SearchPictures(ContentRun& run, const QStringList& roots, const QString& root, int similarity,
                    int threads) {
    TSearchOptions options = ContentOptions(roots, TCompareMode::cmPictures, threads);
    options.PictureSimilarity = similarity;
    TScanObserver quiet;
    TSizeLimits limits;
    ReadSizeLimits(options, limits);
    const TSpecialFolders special = NoSpecialFolders();
    const TQtPictureDecoder decoder;
    // BeginSearch, RunSearch and EndSearch run on run.State in that order; decoder lives in this
    // function, so the context's pointer to it holds only for this call.
    BeginSearch(run.State);
    TSearchContext context{nullptr, quiet, special, {}};
    context.PictureDecoder = &decoder;
    run.Outcome = RunSearch(run.State, options, limits, context);
    EndSearch(run.State, nullptr);
    run.Groups = GroupsOf(run.State, root);
}

} // namespace kestrix::test
