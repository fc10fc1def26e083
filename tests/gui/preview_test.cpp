/*
 * Tests the picture preview form and the DecodePicture function behind it, using images made by
 * PictureBytes in a chosen format and orientation. A data-driven case checks how Preview fits each
 * picture into the form and labels its size, including unreadable content, mismatched formats and
 * an empty file. Another case checks that DecodePicture applies orientation, decodes large
 * pictures smaller and handles missing files and FIFOs. The last case opens the preview from the
 * result list's context menu and closes it with a click.
 */
#include "gui/results/picturedecode.h"
#include "gui/results/picturepreviewform.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "guisupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// A picture whose left half is red and right half blue, so that a turn shows.
QByteArray PictureBytes(int width, int height, const char* format,
                        QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Columns left of width / 2 turn red; with an odd width the middle column stays blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // For formats that store transformation metadata, the turn is written as orientation data and
    // the pixels stay as drawn; the decoder must apply it.
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

} // namespace

class PreviewTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previewFitsThePictureAndNamesItsSize_data();
    void previewFitsThePictureAndNamesItsSize();
    void exifOrientationTurnsThePicture();
    void menuOpensThePreviewAndAClickClosesIt();
};

// Each row holds a file name, the file's bytes, the expected size label and whether the picture is
// taller than wide.
void PreviewTests::previewFitsThePictureAndNamesItsSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("landscape JPEG") << u"wide.jpg"_s << PictureBytes(400, 200, "JPEG")
                                    << u"Width: 400 px;  Height: 200 px"_s << false;
    QTest::newRow("portrait JPEG") << u"tall.jpeg"_s << PictureBytes(120, 600, "JPEG")
                                   << u"Width: 120 px;  Height: 600 px"_s << true;
    // The upper-case extension must still be recognised; the 40 × 20 picture is drawn larger than
    // its own size, filling the width.
    QTest::newRow("small BMP is scaled up")
        << u"tiny.BMP"_s << PictureBytes(40, 20, "BMP") << u"Width: 40 px;  Height: 20 px"_s << false;
    QTest::newRow("text named photo.jpg") << u"photo.jpg"_s << QByteArray("just some text, not a picture\n")
                                          << u"Width: 0 px;  Height: 0 px"_s << false;
    // The 0 px labels expected for this row and the text file show that content not matching the
    // name's format is treated as unreadable.
    QTest::newRow("PNG bytes named .jpg")
        << u"other.jpg"_s << PictureBytes(30, 30, "PNG") << u"Width: 0 px;  Height: 0 px"_s << false;
    QTest::newRow("empty file") << u"empty.jpg"_s << QByteArray() << u"Width: 0 px;  Height: 0 px"_s << false;
}

void PreviewTests::previewFitsThePictureAndNamesItsSize() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, label);
    QFETCH(bool, portrait);
    TempTree tree;
    gui::TPicturePreviewForm form(nullptr);
    QSignalSpy shown(&form, &gui::TPicturePreviewForm::PictureShown);
    // Preview shows the form at once, and PictureShown marks the end of decoding, also when the
    // decode fails.
    form.Preview(tree.write(name, content));
    QVERIFY(form.isVisible());
    QVERIFY(shown.wait(10000));
    QCOMPARE(form.InfoLabel->text(), label);
    const QRect area = form.Image1->rect();
    const QRect drawn = form.Image1->PaintedRect();
    // Failed decodes are told apart by their label; they leave a null picture and paint nothing,
    // so they return before the layout checks.
    if (label.startsWith(u"Width: 0 "_s)) {
        QVERIFY(form.Image1->Picture().isNull());
        QVERIFY(drawn.isEmpty());
        return;
    }
    // A successful preview leaves the form at this fixed size.
    QCOMPARE(form.size(), QSize(482, 383));
    QVERIFY(area.contains(drawn));
    if (portrait) { // as tall as the window allows, the space split left and right
        QCOMPARE(drawn.height(), area.height());
        QVERIFY(drawn.left() > 20);
        // The left margin equals the right margin within one pixel; right() is inclusive, hence
        // the extra 1.
        QVERIFY(qAbs(drawn.left() - (area.width() - drawn.right() - 1)) <= 1);
    } else {
        // A landscape picture fills the width instead.
        QCOMPARE(drawn.width(), area.width());
    }
    const QSize picture = form.Image1->Picture().size();
    // The painted area keeps the picture's aspect ratio within 0.02.
    QVERIFY(qAbs(double(drawn.width()) / drawn.height() - double(picture.width()) / picture.height()) < 0.02);
}

void PreviewTests::exifOrientationTurnsThePicture() {
    TempTree tree;
    const QString path =
        tree.write(u"turned.jpg"_s, PictureBytes(200, 100, "JPEG", QImageIOHandler::TransformationRotate90));
    // The 200 × 100 picture stored with a 90-degree turn decodes as 100 × 200, both in FullSize
    // and in the image itself.
    const gui::TDecodedPicture picture = gui::DecodePicture(path);
    QCOMPARE(picture.FullSize, QSize(100, 200));
    QCOMPARE(picture.Image.size(), QSize(100, 200));
    // Turned clockwise, the red left half is now on top.
    QVERIFY(qRed(picture.Image.pixel(50, 20)) > 200 && qBlue(picture.Image.pixel(50, 20)) < 60);
    // The blue right half now lies at the bottom.
    QVERIFY(qBlue(picture.Image.pixel(50, 180)) > 200);

    // A picture larger than the preview needs is decoded smaller; the label keeps its real size.
    const gui::TDecodedPicture large =
        gui::DecodePicture(tree.write(u"large.jpg"_s, PictureBytes(6400, 800, "JPEG")));
    // FullSize reports the size on disk, 6400 × 800, while the decoded image is reduced to at most
    // MaxPreviewSide wide.
    QCOMPARE(large.FullSize, QSize(6400, 800));
    QVERIFY(large.Image.width() <= gui::MaxPreviewSide);

    // A missing file gives a null image together with an error text.
    const gui::TDecodedPicture missing = gui::DecodePicture(tree.path(u"gone.jpg"_s));
    QVERIFY(missing.Image.isNull());
    QVERIFY(!missing.Error.isEmpty());                                    // said, not dropped
    QVERIFY(gui::DecodePicture(tree.fifo(u"pipe.jpg"_s)).Image.isNull()); // never blocks on a FIFO
}

void PreviewTests::menuOpensThePreviewAndAClickClosesIt() {
    ScannedWindow w;
    const QByteArray picture = PictureBytes(64, 48, "JPEG");
    // Two identical JPEGs and two identical text files form two groups under fresh settings.
    w.Tree.write(u"a/IMG_1.JPG"_s, picture);
    w.Tree.write(u"b/IMG_1.JPG"_s, picture);
    w.Tree.write(u"a/notes.txt"_s, "twice");
    w.Tree.write(u"b/notes.txt"_s, "twice");
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));
    gui::TResultCommands* commands = w.Form->ResultCommands();
    QAction* preview = commands->PopupMenu1()->Item(TResultMenuItem::PicturePreview);

    w.Focus(w.RowOf(u"a/notes.txt"_s));
    commands->PopupMenu1Popup();
    // The preview item is disabled for a text file and enabled once a .JPG row has focus.
    QVERIFY(!preview->isEnabled());
    w.Focus(w.RowOf(u"b/IMG_1.JPG"_s));
    commands->PopupMenu1Popup();
    QVERIFY(preview->isEnabled());
    preview->trigger();
    gui::TPicturePreviewForm* form = commands->PicturePreviewForm();
    // QTRY is needed because the label is filled only after decoding, which finishes after trigger
    // returns.
    QTRY_COMPARE(form->InfoLabel->text(), u"Width: 64 px;  Height: 48 px"_s);
    QVERIFY(form->isModal());
    QCOMPARE(form->windowTitle(), u"Picture Preview"_s);
    // A left click on the image closes the modal form.
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::NoModifier, form->Image1->rect().center());
    QTRY_VERIFY(!form->isVisible());
}

std::unique_ptr<QObject> MakePreviewTests() {
    return std::make_unique<PreviewTests>();
}

} // namespace kestrix::test

#include "preview_test.moc"
