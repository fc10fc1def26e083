/*
 * Exercises the commands behind the results popup and the export menu on a scanned duplicate tree.
 * It covers removing rows by folder or extension, marking by folder, folder tree or custom path,
 * inverting, cleaning resolved files, exporting, and saving and loading the duplicate list.
 * RulesWindow opens the window on the duplicate tree. It runs a menu item on a row by focusing
 * that row, preparing the popup and triggering the action. PickInDialog and ModalAnswer answer the
 * dialogs and boxes the commands open, and each test then checks rows, checks and the statistics
 * labels.
 */
#include "core/results/resultlist.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace kestrix::test {

using namespace Qt::StringLiterals;
using I = TResultMenuItem;

namespace {

struct RulesWindow : ScannedWindow {
    // Builds the shared duplicate tree first, because the scan reads it from disk.
    bool Open() {
        MakeDuplicateTree(Tree);
        return ScannedWindow::Open(FreshSettings(), {Tree.path()});
    }
    // The row is focused before the popup is prepared, so that both the prepared items and the
    // triggered command act on that row.
    void Run(int row, I item) const {
        Focus(row);
        Form->ResultCommands()->PopupMenu1Popup();
        Form->ResultCommands()->PopupMenu1()->Item(item)->trigger();
    }
    // Looks up a row by its path relative to the tree, then reads that row's check from the form's
    // state.
    bool Selected(const QString& relative) const {
        return FileAtRow(Form->State(), RowOf(relative)).Selected;
    }
    // Counts rows in the view's own model, which is what the user sees.
    int Rows() const { return Child<gui::TResultView>(*Form, "AdvListView1")->Model()->rowCount(); }
};

// Picks a file or folder in the next file dialog; `then` answers what opens after it.
std::unique_ptr<ModalAnswer> PickInDialog(const QString& path,
                                          std::function<void(QFileDialog*)> before = {}) {
    // path and before are captured by value because the answer runs later, when the dialog opens.
    return std::make_unique<ModalAnswer>([path, before](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Anything other than a file dialog aborts the run instead of being answered wrongly.
        if (dialog == nullptr)
            qFatal("not a file dialog");
        if (before)
            before(dialog);
        // A path that is not an existing folder is typed as a name. For example, a "report" that
        // does not yet exist sets the directory to the tree root and types "report".
        if (QFileInfo(path).isDir())
            dialog->setDirectory(path); // a folder dialog returns the folder it shows
        else {                          // typed into the name field, as a user does
            dialog->setDirectory(QFileInfo(path).path());
            // The name edit is looked up by its object name, which exists only in Qt's own
            // widget-based dialog.
            dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(QFileInfo(path).fileName());
        }
        QMetaObject::invokeMethod(dialog, "accept"); // as the Open or Save button does
    });
}

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler(u"file"_s, this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QStringList Urls;

public Q_SLOTS:
    void Open(const QUrl& url) { Urls << url.toLocalFile(); }
};

} // namespace

class ResultRuleTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removeFromResultsUpdatesListAndPanels();
    void rulesCheckFilesAndRecount();
    void cleanAsksBeforeDroppingResolvedFiles();
    void exportsAndDuplicateLists();
};

// Removing rows by folder drops them from their groups, and drops a whole group once fewer than
// two files remain. It also updates the panels and the selection anchor.
void ResultRuleTests::removeFromResultsUpdatesListAndPanels() {
    RulesWindow w;
    QVERIFY(w.Open());
    // The label reads groups, then files beyond one per group: 5 rows in 2 groups give "2 + 3".
    QCOMPARE(Child<QLabel>(*w.Form, "DuplicateTextout")->text(), u"2 + 3"_s);
    // Marks c/big.bin, the only duplicate in c/, so one file of about 3 KB is selected.
    w.Run(w.RowOf(u"c/big.bin"_s), I::SelectDuplicatesFolder);
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"1 / 3 KB"_s);

    gui::TResultView* view = Child<gui::TResultView>(*w.Form, "AdvListView1");
    view->setCurrentIndex(view->model()->index(4, 0));
    view->ToggleFocusedRow();
    // Two toggles leave the check as it was but move the anchor to row 4.
    view->ToggleFocusedRow(); // checked as before, anchored at the last row
    QCOMPARE(view->SelectionAnchor(), 4);

    // b/ holds one of three alpha files: the group keeps two.
    w.Run(w.RowOf(u"b/alpha copy.txt"_s), I::RemoveFolder);
    // Five rows minus the one alpha copy in b/ leaves four.
    QCOMPARE(w.Rows(), 4);
    QCOMPARE(view->SelectionAnchor(), -1); // row 4 is gone
    QCOMPARE(w.RowOf(u"b/alpha copy.txt"_s), -1);
    QCOMPARE(Child<QLabel>(*w.Form, "DuplicateTextout")->text(), u"2 + 2"_s);
    // Each group's disk usage still shows one kept copy plus its duplicates.
    QCOMPARE(Child<QLabel>(*w.Form, "DiskUsingTextout")->text(), u"3 KB + 3 KB"_s);
    // The removed row was unchecked, so the selection count stays the same.
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"1 / 3 KB"_s);

    // c/ holds one of two big files: the whole group goes, the alpha group is group 1.
    w.Run(w.RowOf(u"c/big.bin"_s), I::RemoveFolder);
    // Only the two remaining alpha files are left.
    QCOMPARE(w.Rows(), 2);
    QCOMPARE(Child<QLabel>(*w.Form, "DuplicateTextout")->text(), u"1 + 1"_s);
    QCOMPARE(Child<QLabel>(*w.Form, "DiskUsingTextout")->text(), u"5 B + 5 B"_s);
    // The checked c/big.bin went out with its group, so nothing is selected.
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"0 / 0 B"_s);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(FileAtRow(w.Form->State(), row).DuplicateNum, 1);

    w.Run(0, I::RemoveFileType); // two files are below what the command needs
    QCOMPARE(w.Rows(), 2);
}

// Marking rules check files by folder tree, inversion or custom path, and recount the selection
// label after each one.
void ResultRuleTests::rulesCheckFilesAndRecount() {
    RulesWindow w;
    QVERIFY(w.Open());
    // The folder-tree rule on b/ reaches b/sub/ as well, so both alpha files there are checked: 2
    // files of 5 B give "2 / 10 B".
    w.Run(w.RowOf(u"b/alpha copy.txt"_s), I::SelectDuplicatesFolderTree);
    QVERIFY(w.Selected(u"b/alpha copy.txt"_s) && w.Selected(u"b/sub/alpha.txt"_s));
    QVERIFY(!w.Selected(u"a/alpha.txt"_s));
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"2 / 10 B"_s);

    // Inverting checks the three other rows, a/alpha.txt and both big.bin files: about 3 KB + 3 KB
    // + 5 B, shown as "3 / 6 KB".
    w.Run(0, I::InvertSelection);
    QVERIFY(w.Selected(u"a/alpha.txt"_s) && !w.Selected(u"b/sub/alpha.txt"_s));
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"3 / 6 KB"_s);

    // Custom path with its box: b/ and its subfolder hold the originals of the alpha group; the
    // big group has no file there and keeps its marks.
    const auto pick = PickInDialog(w.Tree.path(u"b"_s), [](QFileDialog* d) {
        QVERIFY(d->testOption(QFileDialog::ShowDirsOnly));
        auto* box = d->findChild<QCheckBox*>(QString::fromLatin1(gui::IncludeSubfoldersBoxName));
        QVERIFY(box != nullptr && !box->isChecked());
        QCOMPARE(box->text(), u"Include subfolders"_s);
        QCOMPARE(d->windowTitle(), u"Select custom path"_s);
        box->setChecked(true);
    });
    // Setting originals from b/ with subfolders unchecks both alpha files there and checks
    // a/alpha.txt. The count stays at three files.
    w.Run(0, I::SetOriginalsCustomPath);
    QVERIFY(pick->Answered());
    QVERIFY(w.Selected(u"a/alpha.txt"_s));
    QVERIFY(!w.Selected(u"b/alpha copy.txt"_s) && !w.Selected(u"b/sub/alpha.txt"_s));
    QVERIFY(w.Selected(u"a/big.bin"_s) && w.Selected(u"c/big.bin"_s));
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"3 / 6 KB"_s);

    const auto cancel =
        std::make_unique<ModalAnswer>([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
    w.Run(0, I::SelectDuplicatesCustomPath); // cancelled: nothing changes
    QVERIFY(cancel->Answered());
    QCOMPARE(Child<QLabel>(*w.Form, "SelectedTextout")->text(), u"3 / 6 KB"_s);
}

// Cleaning asks first and then drops resolved rows, along with any group that no longer has a
// duplicate.
void ResultRuleTests::cleanAsksBeforeDroppingResolvedFiles() {
    RulesWindow w;
    QVERIFY(w.Open());
    // Marks one big.bin as resolved in the state only.
    FileAtRow(w.Form->State(), w.RowOf(u"c/big.bin"_s)).Deleted = true;
    {
        ModalAnswer no([](QWidget* box) { ClickButton(box, QMessageBox::No); });
        w.Run(0, I::CleanList);
        QCOMPARE(no.Text(), u"Are you sure you want to clean the list?"_s);
        QCOMPARE(no.Caption(), u"Clean the list from resolved duplicates"_s);
        // Answering No keeps all five rows.
        QCOMPARE(w.Rows(), 5);
    }
    ModalAnswer yes([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
    w.Run(0, I::CleanList);
    QVERIFY(yes.Answered());
    QCOMPARE(w.Rows(), 3); // the big group had one unresolved file left
    // One group of three alpha files is left: "1 + 2".
    QCOMPARE(Child<QLabel>(*w.Form, "DuplicateTextout")->text(), u"1 + 2"_s);
}

// Exports refuse an unknown extension, take the filter's suffix when a name has none and open the
// written file. A saved list loads back into the same groups, and a file with the wrong extension
// is refused.
void ResultRuleTests::exportsAndDuplicateLists() {
    RulesWindow w;
    QVERIFY(w.Open());
    // Records what the window asks the desktop to open, instead of launching anything.
    DesktopLauncher desktop;
    QMenu* exports = w.Form->ResultCommands()->ExportPopupMenu();
    QVERIFY(Child<QPushButton>(*w.Form, "ExportListButton")->isEnabled());
    // Prepares the export menu so that its items take their enabled state.
    w.Form->ResultCommands()->ExportPopupMenuPopup();
    QCOMPARE(exports->actions().size(), 3);
    QCOMPARE(exports->actions()[0]->text(), u"Export to HTML File ..."_s);
    for (QAction* item : exports->actions())
        QVERIFY(item->isEnabled());

    {
        // Declared before the dialog so that its answer can arm the next one. The refusal box
        // opens only after the dialog is accepted.
        std::unique_ptr<ModalAnswer> refused;
        const auto pick = PickInDialog(w.Tree.path(u"report.xhtml"_s), [&refused](QFileDialog* d) {
            QCOMPARE(d->selectedNameFilter(), u"HTML Files (*.html *.htm)"_s);
            refused = std::make_unique<ModalAnswer>([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
        });
        exports->actions()[0]->trigger();
        // The box follows the dialog through the event loop, so the check retries.
        QTRY_VERIFY(refused && refused->Answered());
        QCOMPARE(refused->Text(), u"Unsupported file format: .xhtml"_s);
        QVERIFY(!QFile::exists(w.Tree.path(u"report.xhtml"_s)));
        QVERIFY(desktop.Opened().isEmpty());
    }
    {
        std::unique_ptr<ModalAnswer> done;
        // A name without an extension, used to check the filter's default suffix.
        const auto pick = PickInDialog(w.Tree.path(u"report"_s), [&done](QFileDialog* d) {
            QCOMPARE(d->defaultSuffix(), u"csv"_s); // a name without extension takes the filter's
            done = std::make_unique<ModalAnswer>([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
        });
        exports->actions()[1]->trigger();
        QTRY_VERIFY(done && done->Answered());
        QCOMPARE(done->Text(), u"Export complete."_s);
        // The desktop is asked to open the written CSV as an encoded file URL.
        QTRY_COMPARE(desktop.Opened(), QStringList{QString::fromLatin1(
                                           QUrl::fromLocalFile(w.Tree.path(u"report.csv"_s)).toEncoded())});
        QFile csv(w.Tree.path(u"report.csv"_s));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The CSV starts with a header line that ends in CRLF.
        QCOMPARE(csv.readLine(), QByteArray("File Name,Path,Dup. Group,Size,Modified\r\n"));
    }

    // Save the list, clear the result and load it back: the same groups return.
    {
        std::unique_ptr<ModalAnswer> done;
        const auto pick = PickInDialog(w.Tree.path(u"list.txt"_s), [&done](QFileDialog*) {
            done = std::make_unique<ModalAnswer>([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
        });
        w.Run(0, I::SaveList);
        QTRY_VERIFY(done && done->Answered());
    }
    QFile list(w.Tree.path(u"list.txt"_s));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The list has five CRLF line ends, as many as the result has rows.
    QCOMPARE(list.readAll().count("\r\n"), 5);
    // Creates a real file whose extension is not .txt, for the load refusal.
    w.Tree.write(u"notes.text"_s, "not a list");
    {
        std::unique_ptr<ModalAnswer> wrong;
        const auto pick = PickInDialog(w.Tree.path(u"notes.text"_s), [&wrong](QFileDialog*) {
            wrong = std::make_unique<ModalAnswer>([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
        });
        w.Run(0, I::LoadList);
        QTRY_VERIFY(wrong && wrong->Answered());
        QCOMPARE(wrong->Text(), u"Invalid file type (.text). Please select text file (.txt)."_s);
        // A refused load starts no search, so the window stays idle.
        QVERIFY(w.Form->State().Idle); // no search started
    }
    // Empties both the view's model and the form's results, so the loaded list is the only source
    // of rows.
    Child<gui::TResultView>(*w.Form, "AdvListView1")->Model()->SetRowCount(0);
    w.Form->State().ClearResults();
    {
        const auto pick = PickInDialog(w.Tree.path(u"list.txt"_s));
        // Calls the load handler directly instead of going through the popup.
        w.Form->ResultCommands()->Loadlistofduplicatesfromfile1Click();
        QVERIFY(pick->Answered());
    }
    // Loading a list ends like a search, with a summary, and the wait allows up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(w.Form->SummaryForm() != nullptr, 60000);
    w.Form->SummaryForm()->Button()->click();
    QCOMPARE(w.Rows(), 5);
    // The reloaded groups match the scan's: 2 groups, 3 further files.
    QCOMPARE(Child<QLabel>(*w.Form, "DuplicateTextout")->text(), u"2 + 3"_s);
}

// Hands the test object to the runner, which owns it from then on.
std::unique_ptr<QObject> MakeResultRuleTests() {
    return std::make_unique<ResultRuleTests>();
}

} // namespace kestrix::test

#include "resultrules_test.moc"
