#include "core/compare/picturecompare.h"
#include "core/compare/picturepool.h"
#include "imaging/qtpicturedecoder.h"
#include "photoset.h"

#include <gtest/gtest.h>
#include <QFile>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

bool DecodeFile(const TQtPictureDecoder& decoder, const QString& path, TDecodedPicture& picture,
                QString& reason) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    return decoder.Decode(file, picture, reason);
}

// A drawn picture: colours, a disc and a line, so that its fingerprints have something to hold.
QString Drawing(const TempTree& tree, const QString& name, const QString& size = u"320x200"_s) {
    const QString path = tree.path(name);
    const QString error = Magick({u"-size"_s, size, u"gradient:navy-orange"_s, u"-fill"_s, u"white"_s,
                                  u"-draw"_s, u"circle 90,90 130,90"_s, u"-stroke"_s, u"black"_s,
                                  u"-strokewidth"_s, u"9"_s, u"-draw"_s, u"line 180,20 300,180"_s, path});
    return error.isEmpty() ? path : QString();
}

// The formats the program reads, from one drawing: the same size and nearly the same fingerprints.
TEST(QtPictureDecoder, ReadsTheEnabledFormatsAlike) {
    TempTree tree;
    const QString png = Drawing(tree, u"d.png"_s);
    ASSERT_FALSE(png.isEmpty());
    const TQtPictureDecoder decoder;
    TDecodedPicture reference;
    QString reason;
    ASSERT_TRUE(DecodeFile(decoder, png, reference, reason)) << reason.toStdString();
    const TPictureInfo want = PictureInfoOf(reference);
    const QByteArrayList readable = TQtPictureDecoder::ReadableFormats();
    for (const char* format : {"jpeg", "webp", "tiff", "gif", "bmp"}) {
        // Without the reader (qt6-image-formats-plugins for WebP and TIFF) the format counts as not read.
        ASSERT_TRUE(readable.contains(format)) << format << " has no reader";
        const QString path = tree.path(u"d."_s + QString::fromLatin1(format));
        ASSERT_EQ(Magick({png, path}), QString());
        TDecodedPicture picture;
        ASSERT_TRUE(DecodeFile(decoder, path, picture, reason)) << format << ": " << reason.toStdString();
        EXPECT_EQ(picture.Width, 320) << format;
        EXPECT_EQ(picture.Height, 200) << format;
        EXPECT_EQ(std::max(picture.Grey.Width, picture.Grey.Height), TQtPictureDecoder::GreySide) << format;
        EXPECT_LE(PictureDistance(PictureInfoOf(picture), want), 4) << format;
    }
}

// A camera that stores the picture unturned marks how to show it: the size and the fingerprints
// are those of the picture shown upright.
TEST(QtPictureDecoder, TurnsPicturesByTheirExifOrientation) {
    TempTree tree;
    const QString upright = Drawing(tree, u"upright.jpg"_s);
    ASSERT_FALSE(upright.isEmpty());
    const TQtPictureDecoder decoder;
    TDecodedPicture want;
    QString reason;
    ASSERT_TRUE(DecodeFile(decoder, upright, want, reason));
    // Orientation 6 is shown turned 90° clockwise, 8 counter-clockwise, 3 half a turn.
    for (const auto& [orientation, rotate] : {std::pair{6, u"-90"_s}, {8, u"90"_s}, {3, u"180"_s}}) {
        const QString stored = tree.path(u"stored%1.jpg"_s.arg(orientation));
        ASSERT_EQ(Magick({upright, u"-rotate"_s, rotate, stored}), QString());
        ASSERT_EQ(SetExifOrientation(stored, orientation), QString());
        TDecodedPicture picture;
        ASSERT_TRUE(DecodeFile(decoder, stored, picture, reason)) << reason.toStdString();
        EXPECT_EQ(picture.Width, 320) << orientation;
        EXPECT_EQ(picture.Height, 200) << orientation;
        EXPECT_LE(PictureDistance(PictureInfoOf(picture), PictureInfoOf(want)), 4) << orientation;
    }
}

// A JPEG whose data breaks off after its first scan started is decoded as far as it goes (libjpeg
// fills the rest), as other programs show it: not among these.
TEST(QtPictureDecoder, BrokenAndForeignFilesAreNotRead) {
    TempTree tree;
    const QString jpeg = Drawing(tree, u"whole.jpg"_s);
    ASSERT_FALSE(jpeg.isEmpty());
    QFile whole(jpeg);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const struct {
        const char* What;
        QByteArray Content;
    } cases[] = {
        {"empty", {}},
        {"text", "not a picture at all\n"},
        {"JPEG cut after its header", bytes.left(200)},
        {"SVG, a format not enabled",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"5\" "
         "height=\"5\"/></svg>"},
    };
    const TQtPictureDecoder decoder;
    for (const auto& c : cases) {
        const QString path = tree.write(QString::fromUtf8(c.What).replace(u' ', u'_') + u".jpg"_s, c.Content);
        TDecodedPicture picture;
        QString reason;
        EXPECT_FALSE(DecodeFile(decoder, path, picture, reason)) << c.What;
        EXPECT_FALSE(reason.isEmpty()) << c.What;
    }
}

// With a small allocation limit a large PNG is refused, while a JPEG of the same size is decoded
// at a reduced scale within it.
TEST(QtPictureDecoder, StaysWithinTheAllocationLimit) {
    TempTree tree;
    const QString png = Drawing(tree, u"large.png"_s, u"2400x1800"_s);
    ASSERT_FALSE(png.isEmpty());
    const QString jpeg = tree.path(u"large.jpg"_s);
    ASSERT_EQ(Magick({png, jpeg}), QString());
    {
        const TQtPictureDecoder tight(2); // MB; a 2400 × 1800 picture needs 17
        TDecodedPicture picture;
        QString reason;
        EXPECT_FALSE(DecodeFile(tight, png, picture, reason));
        ASSERT_TRUE(DecodeFile(tight, jpeg, picture, reason)) << reason.toStdString();
        EXPECT_EQ(picture.Width, 2400);
        EXPECT_EQ(picture.Height, 1800);
    }
    const TQtPictureDecoder usual; // the limit is the process's: back to the usual one
    TDecodedPicture picture;
    QString reason;
    EXPECT_TRUE(DecodeFile(usual, png, picture, reason)) << reason.toStdString();
}

// A search counts what it could not decode as not read and groups the rest.
TEST(PictureSearch, CountsUndecodableFilesAsNotRead) {
    TempTree tree;
    const QString png = Drawing(tree, u"a.png"_s);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_EQ(Magick({png, u"-resize"_s, u"50%"_s, tree.path(u"b.jpg"_s)}), QString());
    tree.write(u"broken.jpg"_s, "\xFF\xD8\xFF\xE0 truncated");
    ContentRun run;
    SearchPictures(run, {tree.path()}, tree.root(), DefaultPictureSimilarity);
    EXPECT_EQ(run.Outcome.FilesNotRead, 1);
    ASSERT_EQ(run.Groups.size(), 1u);
    EXPECT_EQ(run.Groups[0].Files, (QStringList{u"a.png"_s, u"b.jpg"_s}));
    const std::vector<TScanError> errors = run.State.Errors.List();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].Path.endsWith(u"/broken.jpg"_s));
}

} // namespace
} // namespace kestrix::test
