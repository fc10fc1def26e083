/*
 * Drives the results list's popup menu through a scanned main window. It checks which items the
 * menu enables, shows and captions for the focused row, how a right click or the auto-select
 * button opens it, and how checking a master file asks first. MenuWindow adds helpers to the
 * shared scanned window: focus a row or none, prepare the popup, read an item, read a row's check
 * and click a row's name cell. Each test builds the duplicate tree and opens the window on it
 * before touching the menu. Items are read only after PopupOn, so the values checked are the ones
 * set for the row chosen there.
 */
#include "core/platform/specialfolders.h"
#include "core/results/resultlist.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;
using I = TResultMenuItem;

namespace {

// Encodes a solid-colour image of the given size as JPEG in memory. The test writes the same bytes
// to two paths so they form a duplicate pair with a picture extension.
QByteArray JpegBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The helpers below use Form, so call them only after Open has built the window.
struct MenuWindow : ScannedWindow {
    gui::TResultMenu* Menu() const { return Form->ResultCommands()->PopupMenu1(); }
    QAction* Item(I item) const { return Menu()->Item(item); }
    // Opens the menu's state on a row (or with no focused row for -1).
    void PopupOn(int row) const {
        // A negative row clears the view's current index, so the popup is prepared with no focused
        // row.
        if (row < 0)
            Child<gui::TResultView>(*Form, "AdvListView1")->setCurrentIndex({});
        else
            Focus(row);
        // Calls the form's popup handler so that item states and captions match the row chosen
        // just above.
        Form->ResultCommands()->PopupMenu1Popup();
    }
    // Reads the checked flag from the form's result state, not from the view's check column.
    bool Selected(int row) const { return FileAtRow(Form->State(), row).Selected; }
    void ClickName(int row) const {
        gui::TResultView* view = Child<gui::TResultView>(*Form, "AdvListView1");
        // Clicks the centre of column 0, the name cell, as a user would; the master-file test
        // expects this click to toggle the row's check.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
};

} // namespace

class ResultMenuTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemStatesAndCaptionDetailsFollowTheFocusedRow();
    void rightClickAndAutoSelectOpenTheMenu();
    void masterFileConfirmationAndItsBoxLastUntilTheNextScan();
};

// With no focused row, per-file items stay off and list-wide items stay on. With a row, captions
// carry a " - detail" suffix that follows that row.
void ResultMenuTests::itemStatesAndCaptionDetailsFollowTheFocusedRow() {
    MenuWindow w;
    MakeDuplicateTree(w.Tree);
    const QByteArray jpeg = JpegBytes(8, 8);
    w.Tree.write(u"pics/Photo.JPG"_s, jpeg);
    w.Tree.write(u"pics/copy-1/Photo.JPG"_s, jpeg); // a "-" in the detail
    // The tree's root is the only search folder, and the settings are fresh.
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));

    w.PopupOn(-1);
    // Without a focused row, every item that acts on one file or its folder is disabled.
    for (const I item : {I::FileProperties, I::OpenFile, I::OpenFolder, I::PicturePreview, I::RemoveFolder,
                         I::SetOriginalsFile, I::SelectDuplicatesMount, I::LeaveNewest})
        QVERIFY2(!w.Item(item)->isEnabled(), qPrintable(w.Item(item)->objectName()));
    // These act on the whole list or on a chosen path, so they stay enabled without a row.
    for (const I item : {I::OpenRecycleBin, I::SetOriginalsCustomPath, I::SelectDuplicatesCustomPath,
                         I::InvertSelection, I::CleanList, I::SaveList, I::LoadList, I::Columns})
        QVERIFY2(w.Item(item)->isEnabled(), qPrintable(w.Item(item)->objectName()));
    // With no row there is no detail to append, so the caption is the bare label.
    QCOMPARE(w.Item(I::RemoveFolder)->text(), u"Folder"_s);

    const QString copyFolder = w.Tree.path(u"pics/copy-1/"_s);
    for (int opening = 0; opening < 2; ++opening) { // a detail replaces the one before
        // The folder name "copy-1" holds a dash. The second opening checks that the old detail is
        // replaced whole rather than cut at the first dash and appended to.
        w.PopupOn(w.RowOf(u"pics/copy-1/Photo.JPG"_s));
        QCOMPARE(w.Item(I::RemoveFolder)->text(), u"Folder - "_s + copyFolder);
        QCOMPARE(w.Item(I::SelectDuplicatesFolder)->text(), u"Folder - "_s + copyFolder);
        QCOMPARE(w.Item(I::SetOriginalsFolder)->text(), u"Files in this Folder - "_s + copyFolder);
        QCOMPARE(w.Item(I::RemoveFileType)->text(), u"File type (extension) - .JPG"_s);
        // The file detail is the folder path, which ends with a separator, followed by the file
        // name.
        QCOMPARE(w.Item(I::SetOriginalsFile)->text(), u"This File - "_s + copyFolder + u"Photo.JPG"_s);
        // The mount detail comes from the platform's special-folder detection of that same folder,
        // so the test does not depend on where the temporary tree lives.
        QCOMPARE(w.Item(I::SelectDuplicatesMount)->text(),
                 u"Mount point - "_s + TSpecialFolders::Detect().MountOf(copyFolder));
        // The folder-tree caption never takes a detail, even with a row focused.
        QCOMPARE(w.Item(I::RemoveFolderTree)->text(), u"Folder and all subfolders"_s);
    }
    // A focused JPG enables the per-file items, including the picture preview.
    for (const I item :
         {I::FileProperties, I::OpenFile, I::OpenFolder, I::PicturePreview, I::LeaveNewest, I::DeleteFile})
        QVERIFY2(w.Item(item)->isEnabled(), qPrintable(w.Item(item)->objectName()));
    // Under the fresh settings used here, the bit-rate, picture-size and CRC items stay hidden.
    QVERIFY(!w.Item(I::LeaveHighestBitRate)->isVisible() && !w.Item(I::LeaveLowestBitRate)->isVisible());
    QVERIFY(!w.Item(I::LeaveLargestPicture)->isVisible());
    QVERIFY(!w.Item(I::CrcCalculator)->isVisible());
    // The columns, a separator, Restore Defaults
    const QList<QAction*> columns = w.Menu()->ColumnsMenu()->actions();
    // There is one action per column, plus the separator and Restore Defaults.
    QCOMPARE(columns.size(), KSXColumnCount + 2);
    QVERIFY(columns[0]->isChecked() && !columns[6]->isVisible());

    const int alpha = w.RowOf(u"a/alpha.txt"_s);
    w.PopupOn(alpha);
    // A .txt file disables the preview, and the captions switch to this row's folder and
    // extension.
    QVERIFY(!w.Item(I::PicturePreview)->isEnabled());
    QCOMPARE(w.Item(I::RemoveFolder)->text(), u"Folder - "_s + w.Tree.path(u"a/"_s));
    QCOMPARE(w.Item(I::RemoveFileType)->text(), u"File type (extension) - .txt"_s);

    // Marking the row Deleted in the form's state makes it a resolved file without touching the
    // disk.
    FileAtRow(w.Form->State(), alpha).Deleted = true; // a resolved file
    w.PopupOn(alpha);
    for (const I item : {I::FileProperties, I::OpenFile, I::PicturePreview})
        QVERIFY2(!w.Item(item)->isEnabled(), qPrintable(w.Item(item)->objectName()));
    // For a deleted file, properties, open and preview turn off, but the folder and set-originals
    // items stay on.
    QVERIFY(w.Item(I::OpenFolder)->isEnabled() && w.Item(I::SetOriginalsFile)->isEnabled());

    // In master select mode the marking submenus and Invert are hidden, while Remove and Clean
    // stay visible.
    w.Form->SetMasterSelectMode(true);
    w.PopupOn(alpha);
    for (const I item : {I::SetOriginalsMenu, I::SelectDuplicatesMenu, I::LeaveOnlyMenu, I::InvertSelection})
        QVERIFY2(!w.Item(item)->isVisible(), qPrintable(w.Item(item)->objectName()));
    QVERIFY(w.Item(I::RemoveMenu)->isVisible() && w.Item(I::CleanList)->isVisible());
}

void ResultMenuTests::rightClickAndAutoSelectOpenTheMenu() {
    MenuWindow w;
    MakeDuplicateTree(w.Tree);
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));
    gui::TResultView* view = Child<gui::TResultView>(*w.Form, "AdvListView1");

    // This is the centre of row 2, column 1, away from the name cell that toggles checks.
    const QPoint cell = view->visualRect(view->model()->index(2, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    // QTest's right click raises no context-menu event, so one is sent to the viewport at the same
    // point.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &rightClick);
    // The menu may show after the event returns, so the check retries until it is visible.
    QTRY_VERIFY(w.Menu()->isVisible());
    QCOMPARE(view->currentIndex().row(), 2); // the row under the mouse
    QVERIFY(w.Item(I::OpenFolder)->isEnabled());
    QVERIFY(!FileAtRow(w.Form->State(), 2).Selected); // a right click checks nothing
    // Closing the menu makes the auto-select check below start with no menu open.
    w.Menu()->close();

    // With no current row, the button has to pick one itself: row 0 is expected, and focus moves
    // to the view.
    view->setCurrentIndex({});
    Child<QPushButton>(*w.Form, "AutoSelectButton")->click();
    QTRY_VERIFY(w.Menu()->isVisible());
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(w.Form->focusWidget(), view);
    // At the button's left edge, unless the screen's edge pushes it back.
    const QRect screen = w.Menu()->screen()->availableGeometry();
    const int buttonLeft = Child<QPushButton>(*w.Form, "AutoSelectButton")->mapToGlobal(QPoint(0, 0)).x();
    // Example: the button's left edge is at 1800, the screen's right edge at 1919, and the menu is
    // 250 wide. Then min(1800, 1920 - 250) gives 1670, so the menu is pushed back inside the
    // screen.
    QCOMPARE(w.Menu()->geometry().left(), std::min(buttonLeft, screen.right() + 1 - w.Menu()->width()));
    w.Menu()->close();
}

// Confirms checking a master file, then shows that a ticked "don't ask" box lasts only until the
// next scan.
void ResultMenuTests::masterFileConfirmationAndItsBoxLastUntilTheNextScan() {
    MenuWindow w;
    MakeDuplicateTree(w.Tree);
    TKestrixSettings settings = FreshSettings();
    // Source/target mode: a/ is the source folder, b/ and c/ are targets, and files under a/ are
    // the master files here.
    settings.SourceTarget = true;
    settings.SourceDirectories = {w.Tree.path(u"a"_s) + u'/'};
    settings.TargetDirectories = {w.Tree.path(u"b"_s) + u'/', w.Tree.path(u"c"_s) + u'/'};
    // The folder list is empty because the folders come from the settings.
    QVERIFY(w.Open(settings, {}));
    const int masterAlpha = w.RowOf(u"a/alpha.txt"_s);
    const int masterBig = w.RowOf(u"a/big.bin"_s);
    QVERIFY(masterAlpha >= 0 && masterBig >= 0);
    QVERIFY(w.Selected(w.RowOf(u"c/big.bin"_s))); // checked by the scan
    QVERIFY(!w.Selected(masterAlpha));

    {
        // Ticks the box and answers No: the check is refused, and the question is not asked again
        // for this result.
        ModalAnswer no([](QWidget* box) {
            qobject_cast<QMessageBox*>(box)->checkBox()->setChecked(true);
            ClickButton(box, QMessageBox::No);
        });
        w.ClickName(masterAlpha);
        QVERIFY(no.Answered());
        QCOMPARE(no.Text(), u"Are you sure you want to select master file?"_s);
        QVERIFY(!w.Selected(masterAlpha));
    }
    {
        ModalAnswer none([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
        w.ClickName(masterBig); // the box was ticked: no more questions for this result
        w.ClickName(masterBig); // unchecking never asks
        w.ClickName(masterAlpha);
        // No question opened, even though the handler would have answered Yes.
        QVERIFY(!none.Answered());
        QVERIFY(!w.Selected(masterBig) && w.Selected(masterAlpha));
    }

    QVERIFY(ScanAndCloseSummary(*w.Form)); // a new result set asks again
    const int alphaAgain = w.RowOf(u"a/alpha.txt"_s);
    // The new scan leaves the master unchecked, and the old tick no longer applies.
    QVERIFY(!w.Selected(alphaAgain));
    {
        ModalAnswer no([](QWidget* box) { ClickButton(box, QMessageBox::No); });
        w.Focus(alphaAgain);
        // Space toggles the focused row's check and goes through the same confirmation as a click.
        QTest::keyClick(Child<gui::TResultView>(*w.Form, "AdvListView1"), Qt::Key_Space);
        QVERIFY(no.Answered());
        QVERIFY(!w.Selected(alphaAgain));
    }
    {
        ModalAnswer yes([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
        QCOMPARE(Child<gui::TResultView>(*w.Form, "AdvListView1")->SelectionAnchor(),
                 -1); // a refused toggle sets no anchor
        w.Focus(alphaAgain);
        // A shift-click on the same row is a range toggle. It asks with the plural wording and,
        // once answered Yes, checks the row.
        QTest::mouseClick(
            Child<gui::TResultView>(*w.Form, "AdvListView1")->viewport(), Qt::LeftButton, Qt::ShiftModifier,
            Child<gui::TResultView>(*w.Form, "AdvListView1")
                ->visualRect(Child<gui::TResultView>(*w.Form, "AdvListView1")->model()->index(alphaAgain, 0))
                .center());
        QVERIFY(yes.Answered());
        QCOMPARE(yes.Text(), u"Are you sure you want to select one or more master files?"_s);
        QVERIFY(w.Selected(alphaAgain));
    }
}

// Hands the test object to the runner, which owns it from then on.
std::unique_ptr<QObject> MakeResultMenuTests() {
    return std::make_unique<ResultMenuTests>();
}

} // namespace kestrix::test

#include "resultmenu_test.moc"
