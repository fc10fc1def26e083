/*
 * Tests for the main window's include and exclude folder lists and its minimum-size edit. Each
 * test saves FreshSettings into a fresh TestFolders before MakeForm builds the window. It finds
 * controls by object name with Child and drives them with clicks, keys, drops or direct calls. It
 * then checks both what the list shows (Entries) and what the window keeps in Settings(), so a
 * change that updates only one of them fails.
 */
#include "gui/app/folderlistbox.h"
#include "gui/app/sizeedit.h"
#include "guisupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// What a file manager's drop of local items looks like to the list.
void DropUrls(QWidget* target, const QStringList& paths) {
    // The drag events only point at this data, so it must outlive both sendEvent calls; a local in
    // the helper is enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // Both events use the target's centre, so the drop lands on the same spot the enter was
    // accepted at.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A failed QVERIFY returns only from this helper: the drop is then never sent, and the
    // caller's later comparisons report what is missing.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

// Qt Test runs each private slot as one test function, in declaration order; MakeFolderListTests
// hands a new instance to the runner in main.
class FolderListTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addFromTheTreeSelectsADuplicateInsteadOfAddingIt();
    void typedPathsRemoveAndClear();
    void droppedFileOnTheExcludeTabAddsItsFolder();
    void sizeEditsTakeDigitsAndOneSeparator();
};

// The Add button takes the tree's current folder. The first click adds "photos/" and the second
// finds it already listed, so the list still holds one entry and its row 0 is selected. The
// exclude tab then accepts the same folder into the other list.
void FolderListTests::addFromTheTreeSelectsADuplicateInsteadOfAddingIt() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const QString photos = folders.Tree().mkdir(u"photos"_s);
    const auto form = MakeForm(folders);
    // The index comes from the tree's own QFileSystemModel for the path, which is how the tree's
    // current folder is set without clicking through it.
    Child<QTreeView>(*form, "ShellTreeView1")->setCurrentIndex(ShellModel(*form)->index(photos));

    form->AddDirButtonClick();
    form->AddDirButtonClick();
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), QStringList{photos + u'/'});
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->currentRow(), 0);
    QCOMPARE(form->Settings().Directories, QStringList{photos + u'/'});

    // Tab 1 is the exclude page; with it current, the same Add button fills
    // ExcludeDirectoriesListBox instead.
    Child<QTabWidget>(*form, "AdvPageControl1")->setCurrentIndex(1);
    form->AddDirButtonClick();
    QCOMPARE(Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->Entries(),
             QStringList{photos + u'/'});
    QCOMPARE(form->Settings().ExcludeDirectories, QStringList{photos + u'/'});
}

// Typed entries are trimmed ("  b  " becomes "b/") and given one trailing slash. "a/" and "a"
// count as the same folder, so three entries yield two. The expected order puts a/ before b/
// although b was entered first.
void FolderListTests::typedPathsRemoveAndClear() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const TempTree& tree = folders.Tree();
    const QString a = tree.mkdir(u"a"_s);
    const QString b = tree.mkdir(u"b"_s);
    const auto form = MakeForm(folders);
    // The window is shown and exposed first because setFocus and the Return and Delete key clicks
    // are meant to reach the focused field as a user's keys would.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    for (const QString& typed : QStringList{u"  "_s + b + u"  "_s, a + u'/', a}) {
        Child<QLineEdit>(*form, "edtFolder")->setFocus();
        Child<QLineEdit>(*form, "edtFolder")
            ->setText(typed); // typing is the DesktopUse suite's, with its completion
        QTest::keyClick(Child<QLineEdit>(*form, "edtFolder"), Qt::Key_Return);
        // An accepted entry empties the field, ready for the next path.
        QCOMPARE(Child<QLineEdit>(*form, "edtFolder")->text(), QString());
    }
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(),
             (QStringList{a + u'/', b + u'/'}));

    Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->setCurrentRow(0);
    Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->setFocus();
    // Delete acts on the list's current row (row 0, "a/"), and Settings() follows at once.
    QTest::keyClick(Child<gui::TFolderListBox>(*form, "DirectoriesListBox"), Qt::Key_Delete);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), QStringList{b + u'/'});
    QCOMPARE(form->Settings().Directories, QStringList{b + u'/'});

    // Remove All empties both the list and the stored Directories.
    form->RemoveAllButtonClick();
    QVERIFY(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries().isEmpty());
    QVERIFY(form->Settings().Directories.isEmpty());
}

// A dropped file adds the folder that holds it ("docs/report.txt" gives "docs/"). A dropped folder
// adds itself. A path that does not exist is left out and named on status panel 2. With the
// exclude tab current, only the exclude list changes.
void FolderListTests::droppedFileOnTheExcludeTabAddsItsFolder() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const TempTree& tree = folders.Tree();
    // write creates the "docs" folder as well, so the file's folder exists when it is dropped.
    const QString file = tree.write(u"docs/report.txt"_s, "x");
    const QString folder = tree.mkdir(u"music"_s);
    const auto form = MakeForm(folders);
    Child<QTabWidget>(*form, "AdvPageControl1")->setCurrentIndex(1);

    // The events go to the viewport, where a list view receives drags, not to the list widget
    // itself.
    DropUrls(Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->viewport(),
             {file, folder, tree.path(u"gone/x.txt"_s)});
    QCOMPARE(Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->Entries(),
             (QStringList{tree.path(u"docs/"_s), folder + u'/'}));
    QVERIFY(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries().isEmpty());
    QCOMPARE(form->Settings().ExcludeDirectories,
             Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->Entries());
    QCOMPARE(form->StatusPanelText(2), u" Folder \"%1\" does not exist."_s.arg(tree.path(u"gone/x.txt"_s)));
}

// The size edit and its unit box are enabled only while MinSizeCheck is ticked. The edit takes
// digits and one decimal separator and refuses pastes.
void FolderListTests::sizeEditsTakeDigitsAndOneSeparator() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!Child<gui::TSizeEdit>(*form, "MinSizeEdit")->isEnabled());
    Child<QCheckBox>(*form, "MinSizeCheck")->click();
    QVERIFY(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->isEnabled());
    QVERIFY(Child<QComboBox>(*form, "MinSizeBox")->isEnabled());

    Child<gui::TSizeEdit>(*form, "MinSizeEdit")->clear();
    Child<gui::TSizeEdit>(*form, "MinSizeEdit")->setFocus();
    // Traced: '1' kept, ',' becomes '.', '5' kept, the second ',' is refused because a separator
    // is already there, and 'x', '.' and '-' are refused, leaving "1.5".
    QTest::keyClicks(Child<gui::TSizeEdit>(*form, "MinSizeEdit"), u"1,5,x.-"_s);
    QCOMPARE(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->text(), u"1.5"_s);
    QApplication::clipboard()->setText(u"999"_s);
    // Both paste shortcuts, Shift+Insert here and Ctrl+V next, leave "1.5" unchanged although the
    // clipboard holds digits.
    QTest::keyClick(Child<gui::TSizeEdit>(*form, "MinSizeEdit"), Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(Child<gui::TSizeEdit>(*form, "MinSizeEdit"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->text(), u"1.5"_s);
    QTest::keyClick(Child<gui::TSizeEdit>(*form, "MinSizeEdit"), Qt::Key_Backspace);
    QCOMPARE(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->text(), u"1."_s);
    // With no context menu, the menu's Paste is not a way round the refused shortcuts either.
    QCOMPARE(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->contextMenuPolicy(), Qt::NoContextMenu);

    // Unticking disables the edit and the unit box together.
    Child<QCheckBox>(*form, "MinSizeCheck")->click();
    QVERIFY(!Child<gui::TSizeEdit>(*form, "MinSizeEdit")->isEnabled());
    QVERIFY(!Child<QComboBox>(*form, "MinSizeBox")->isEnabled());
}

std::unique_ptr<QObject> MakeFolderListTests() {
    return std::make_unique<FolderListTests>();
}

} // namespace kestrix::test

#include "folderlists_test.moc"
