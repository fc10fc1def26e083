/*
 * Tests the similar-pictures compare mode through the main window. PictureWindow makes resized and
 * recompressed copies of four photographs, then scans them with the mode set. The cases check
 * group contents and the distance and dimension cells, and that thumbnails are decoded only for
 * rows scrolled into view. They also check the side-by-side preview opened from the context menu
 * and the keep-largest command. The last case checks that the mode and its similarity go through
 * the settings file and dialog and back. Each scanning case skips itself when Make returns an
 * error text.
 */
#include "core/compare/photoset.h"
#include "core/results/resultlist.h"
#include "gui/results/picturepreviewform.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "gui/results/thumbnails.h"
#include "gui/tools/settingsform.h"
#include "guisupport.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;
using I = TResultMenuItem;

namespace {

// The tests use this tag value directly as both a model column and a header section.
constexpr int PictureColumn = static_cast<int>(TKSXColumn::ecPicture);

// Three photographs, each as a reference, a copy at half its size and one recompressed at quality
// 40, in other folders; and one photograph alone, which forms no group.
struct PictureWindow : ScannedWindow {
    // Base names of the four photographs, in PhotoNames order; the one at index i becomes the file
    // prefix p<i>.
    QStringList Photos;

    // Returns an empty string on success or the first error text, stopping there, so callers skip
    // the test instead of scanning an incomplete tree.
    QString Make() {
        // mid gives fewer than four names when PhotoNames lists fewer, which the size check below
        // turns into a skip.
        Photos = PhotoNames().mid(0, 4);
        if (Photos.size() < 4)
            return u"the photographs of mate-backgrounds are missing"_s;
        for (int i = 0; i < 4; ++i) {
            const QString source = PhotoFolder + Photos[i] + u".jpg"_s;
            const QString name = u"p%1"_s.arg(i);
            // Photos 0 to 2 each give three files: a/p<i>.jpg at 640 wide, b/p<i>-half.jpg at 320
            // wide, and b/p<i>-q40.jpg at 600 wide with quality 40. Photo 3 gives only c/p3.jpg,
            // hence 3 groups and 9 rows. The output path is always the last argument.
            const QList<QStringList> variants =
                i == 3 ? QList<QStringList>{{u"-resize"_s, u"400x"_s, Tree.path(u"c/"_s + name + u".jpg"_s)}}
                       : QList<QStringList>{
                             {u"-resize"_s, u"640x"_s, Tree.path(u"a/"_s + name + u".jpg"_s)},
                             {u"-resize"_s, u"320x"_s, Tree.path(u"b/"_s + name + u"-half.jpg"_s)},
                             {u"-resize"_s, u"600x"_s, u"-quality"_s, u"40"_s,
                              Tree.path(u"b/"_s + name + u"-q40.jpg"_s)}};
            for (const QStringList& variant : variants) {
                // dirName yields only the last folder name (a, b or c), which is enough because
                // every output sits one level under the tree root.
                Tree.mkdir(QFileInfo(variant.back()).dir().dirName());
                // Magick is given the source followed by the variant's arguments; a non-empty
                // result is an error and ends Make.
                if (const QString error = Magick(QStringList{source} + variant); !error.isEmpty())
                    return error;
            }
        }
        return {};
    }
    // Fresh settings with the pictures mode, so the scan of the whole tree compares pictures
    // rather than content.
    bool Open() {
        TKestrixSettings settings = FreshSettings();
        settings.CompareMode = TCompareMode::cmPictures;
        return ScannedWindow::Open(settings, {Tree.path()});
    }
    gui::TResultView* View() const { return Child<gui::TResultView>(*Form, "AdvListView1"); }
    // The file behind a display row, looked up through the form's scan state.
    const TFileInfoType& File(int row) const { return FileAtRow(Form->State(), row); }
    bool HasThumbnail(int row) const {
        const TFileInfoType& file = File(row);
        // The cache lookup is keyed on full path, size and modification time, so only a thumbnail
        // for this exact file version counts.
        return View()->Model()->Thumbnails()->Has(Form->State().FullPath(file), file.Size, file.MTimeNs);
    }
    bool InSight(int row) const {
        // visualRect is in viewport coordinates, hence the comparison with the viewport's own
        // rectangle; an invalid rectangle means the row is not laid out.
        const QRect cell = View()->visualRect(View()->Model()->index(row, PictureColumn));
        return cell.isValid() && View()->viewport()->rect().intersects(cell);
    }
    // Closes the window, which asks first because the list has rows.
    bool Close() {
        // The answer is armed before close(), because the confirmation box opens modally inside
        // that call.
        ModalAnswer yes([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
        // close() returns false when the window refuses, so a declined or unanswered box fails the
        // caller.
        return Form->close();
    }
};

} // namespace

class PicturesTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchShowsGroupsWithDistanceAndDimensions();
    void thumbnailsArriveForTheRowsInSightOnly();
    void previewShowsThePictureBesideItsReference();
    void keepingTheLargestPicture();
    void pictureModeComesFromTheSettingsFileAndGoesBack();
};

void PicturesTests::searchShowsGroupsWithDistanceAndDimensions() {
    PictureWindow w;
    if (const QString missing = w.Make(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(w.Open());
    QCOMPARE(w.Form->ColCompareMode(), TCompareMode::cmPictures);
    const ScanState& state = w.Form->State();
    QCOMPARE(state.GroupCount(), 3);
    QCOMPARE(w.View()->Model()->rowCount(), 9); // the lone photograph is in no group
    for (int tag : {PictureColumn, static_cast<int>(TKSXColumn::ecPicDistance),
                    static_cast<int>(TKSXColumn::ecPicDimensions)})
        QVERIFY(!w.View()->header()->isSectionHidden(tag));
    // For each row the reference is found with GroupReference, which takes the file's index in
    // DupFiles.
    for (int row = 0; row < 9; ++row) {
        const TFileInfoType& file = w.File(row);
        const TPictureInfo& picture = file.PictureInfo.get();
        // The index is recovered by pointer difference, which works because File returns a
        // reference into DupFiles itself.
        const auto real = static_cast<std::int32_t>(&file - state.DupFiles.data());
        const TFileInfoType& reference =
            state.DupFiles[static_cast<std::size_t>(GroupReference(state, real))];
        // Every member of a group is a variant of the reference's photograph.
        QCOMPARE(file.Name.left(2), reference.Name.left(2));
        // The reference is the 640-wide file, so no member of its group has more pixels.
        QVERIFY(picture.Pixels() <= reference.PictureInfo->Pixels());
        const auto cell = [&](TKSXColumn column) {
            return w.View()->Model()->index(row, static_cast<int>(column)).data().toString();
        };
        QCOMPARE(cell(TKSXColumn::ecPicDistance), QString::number(picture.Distance));
        // Dimensions read width first, joined by a multiplication sign, e.g. 320 × 213.
        QCOMPARE(cell(TKSXColumn::ecPicDimensions), u"%1 × %2"_s.arg(picture.Width).arg(picture.Height));
        // The reference is compared with itself, so its distance is zero.
        if (&file == &reference)
            QCOMPARE(picture.Distance, 0);
        if (file.Name.endsWith(u"-half.jpg"_s))
            QCOMPARE(picture.Width, 320);
    }
    QVERIFY(w.Close());
}

void PicturesTests::thumbnailsArriveForTheRowsInSightOnly() {
    PictureWindow w;
    if (const QString missing = w.Make(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(w.Open());
    gui::TResultView* view = w.View();
    QVERIFY(view->sizeHintForRow(0) >= gui::ThumbnailSide); // rows as high as their pictures
    QVERIFY(w.InSight(0));
    QVERIFY(!w.InSight(8)); // nine rows of pictures do not fit: the test needs rows out of sight
    // Thumbnails arrive asynchronously; waiting for row 0 first lets loading start before each
    // visible row gets its own 20-second wait.
    QTRY_VERIFY_WITH_TIMEOUT(w.HasThumbnail(0), 20000);
    for (int row = 0; row < 9; ++row)
        if (w.InSight(row))
            QTRY_VERIFY_WITH_TIMEOUT(w.HasThumbnail(row), 20000);
    // Posted events are flushed so that any stray request for row 8 would already have been
    // handled before the negative check.
    DeliverPostedEvents();
    QVERIFY(!w.HasThumbnail(8)); // nothing decoded that nobody looked at

    // A made picture is the photograph made small, upright and whole: landscape, 64 wide.
    const auto pixmap = view->Model()->index(0, PictureColumn).data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(pixmap.width(), gui::ThumbnailSide);
    QVERIFY(pixmap.height() < gui::ThumbnailSide);

    // Scrolling brings the last row's picture; until then it shows the placeholder.
    const QModelIndex last = view->Model()->index(8, PictureColumn);
    // Scrolling makes row 8 visible, and only then may its thumbnail be decoded.
    view->scrollTo(last);
    QTRY_VERIFY_WITH_TIMEOUT(w.HasThumbnail(8), 20000);
    QVERIFY(w.Close());
}

void PicturesTests::previewShowsThePictureBesideItsReference() {
    PictureWindow w;
    if (const QString missing = w.Make(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(w.Open());
    // The same form object serves both openings below, so one spy counts every PictureShown.
    gui::TPicturePreviewForm* preview = w.Form->ResultCommands()->PicturePreviewForm();
    QSignalSpy shown(preview, &gui::TPicturePreviewForm::PictureShown);
    // Focuses the row and rebuilds the popup so the item's state reflects that row. It then
    // triggers Picture Preview and waits for a new PictureShown; a timeout fails the test.
    const auto open = [&](int row) {
        w.Focus(row);
        w.Form->ResultCommands()->PopupMenu1Popup();
        QVERIFY(w.Form->ResultCommands()->PopupMenu1()->Item(I::PicturePreview)->isEnabled());
        w.Form->ResultCommands()->PopupMenu1()->Item(I::PicturePreview)->trigger();
        QVERIFY(shown.wait(20000));
    };

    // A member: both pictures, each with its size, the member with its distance.
    const TPictureInfo member = w.File(1).PictureInfo.get();
    const TPictureInfo reference = w.File(0).PictureInfo.get();
    open(1);
    QVERIFY(preview->ReferenceImage->isVisible());
    QVERIFY(!preview->Image1->Picture().isNull());
    QVERIFY(!preview->ReferenceImage->Picture().isNull());
    QCOMPARE(preview->InfoLabel->text(),
             u"Width: %1 px;  Height: %2 px;  Distance from the reference: %3"_s.arg(member.Width)
                 .arg(member.Height)
                 .arg(member.Distance));
    QCOMPARE(
        preview->ReferenceLabel->text(),
        u"Reference picture:  Width: %1 px;  Height: %2 px"_s.arg(reference.Width).arg(reference.Height));
    QCOMPARE(preview->ReferenceImage->toolTip(), w.Form->State().FullPath(w.File(0)));
    QCOMPARE(preview->Image1->toolTip(), w.Form->State().FullPath(w.File(1)));
    // Side by side: the reference on the left.
    QVERIFY(preview->ReferenceImage->mapTo(preview, QPoint()).x() <
            preview->Image1->mapTo(preview, QPoint()).x());
    // Closed before reopening, so the second opening starts from a hidden form.
    preview->close();

    // The reference itself is shown alone.
    open(0);
    // With the reference itself focused there is nothing to compare, so the second image stays
    // hidden.
    QVERIFY(!preview->ReferenceImage->isVisible());
    QVERIFY(preview->InfoLabel->text().endsWith(u"Distance from the reference: 0"_s));
    preview->close();
    QVERIFY(w.Close());
}

void PicturesTests::keepingTheLargestPicture() {
    PictureWindow w;
    if (const QString missing = w.Make(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(w.Open());
    w.Focus(0);
    // The popup is rebuilt after focusing, since item visibility and enablement are set there for
    // the focused file and the current mode.
    w.Form->ResultCommands()->PopupMenu1Popup();
    QAction* keep = w.Form->ResultCommands()->PopupMenu1()->Item(I::LeaveLargestPicture);
    QVERIFY(keep->isVisible() && keep->isEnabled());
    // The bit-rate variant of the command belongs to the music modes and is hidden here.
    QVERIFY(!w.Form->ResultCommands()->PopupMenu1()->Item(I::LeaveHighestBitRate)->isVisible());
    keep->trigger();
    // The 640-pixel reference of each group stays; the half-size and recompressed copies go.
    for (int row = 0; row < 9; ++row)
        QCOMPARE(w.File(row).Selected, w.File(row).PictureInfo->Width != 640);
    QVERIFY(w.Close());
}

void PicturesTests::pictureModeComesFromTheSettingsFileAndGoesBack() {
    TestFolders folders;
    TKestrixSettings settings = FreshSettings();
    settings.CompareMode = TCompareMode::cmPictures;
    settings.PictureSimilarity = 8;
    // Saved before MakeForm, so the new form starts in the pictures mode with similarity 8.
    folders.SaveSettings(settings);
    {
        const auto form = MakeForm(folders);
        QCOMPARE(form->ColCompareMode(), TCompareMode::cmPictures);
        // In the pictures mode the file types box shows PictureFileTypes, not FileTypes.
        QCOMPARE(Child<QLineEdit>(*form, "FileTypesEdit")->text(), settings.PictureFileTypes);
        // Armed before the click that opens the modal settings dialog; the handler checks the
        // dialog, changes it and confirms with OK.
        ModalAnswer answer([&](QWidget* modal) {
            auto* d = qobject_cast<gui::TSettingsForm*>(modal);
            QVERIFY(d != nullptr);
            // ModeButtons is indexed by the compare mode's numeric value.
            QVERIFY(d->ModeButtons[static_cast<std::size_t>(TCompareMode::cmPictures)]->isChecked());
            QCOMPARE(d->ModeButtons[5]->text(), u"Similar Pictures"_s);
            QCOMPARE(d->seSimilarity->value(), 8);
            QVERIFY(d->seSimilarity->isEnabled());
            // Changed to 3 so that reloading the file below proves OK saved it.
            d->seSimilarity->setValue(3);
            d->OKButton->click();
        });
        Child<QPushButton>(*form, "SettingsButton")->click();
        // Answered() is false when no modal dialog came up.
        QVERIFY(answer.Answered());
        QVERIFY(form->close());
    }
    TKestrixSettings saved = folders.LoadSettings();
    QCOMPARE(saved.CompareMode, TCompareMode::cmPictures);
    QCOMPARE(saved.PictureSimilarity, 3);

    // Leaving the mode: the similarity is kept but out of reach, the file masks come back.
    saved.FileTypes = u"*.txt"_s;
    folders.SaveSettings(saved);
    const auto form = MakeForm(folders);
    ModalAnswer answer([&](QWidget* modal) {
        auto* d = qobject_cast<gui::TSettingsForm*>(modal);
        QVERIFY(d != nullptr);
        // The first mode button selects the CRC32 mode, as checked after the dialog closes.
        d->ModeButtons[0]->click();
        QVERIFY(!d->seSimilarity->isEnabled());
        d->OKButton->click();
    });
    Child<QPushButton>(*form, "SettingsButton")->click();
    QVERIFY(answer.Answered());
    QCOMPARE(form->ColCompareMode(), TCompareMode::cmCRC32);
    QCOMPARE(Child<QLineEdit>(*form, "FileTypesEdit")->text(), u"*.txt"_s);
    // The similarity survives in the settings even though its control is disabled.
    QCOMPARE(form->Settings().PictureSimilarity, 3);
}

std::unique_ptr<QObject> MakePicturesTests() {
    return std::make_unique<PicturesTests>();
}

} // namespace kestrix::test

#include "pictures_test.moc"
