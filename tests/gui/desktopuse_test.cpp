/*
 * Drives the main window and several tool dialogs through Qt Test the way a desktop user would,
 * and checks what the window shows rather than its internals. Each slot builds its own settings or
 * temporary tree, opens a form, reaches widgets by object name through Control, and compares
 * captions, counts and files on disk. Global state the slots change, the HOME variable and the
 * default QLocale, is put back by scope guards when the slot returns, even after a failed check.
 * Modal dialogs are answered by callbacks given to ModalScript or ModalAnswer, which are set up
 * before the action that opens the modal.
 */
#include "core/actions/actionoutcome.h"
#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/results/resultlist.h"
#include "gui/actions/deleteform.h"
#include "gui/actions/fileactions.h"
#include "gui/actions/renameform.h"
#include "gui/actions/undoform.h"
#include "gui/actions/undoprogress.h"
#include "gui/app/folderlistbox.h"
#include "gui/results/resultview.h"
#include "gui/scan/summaryform.h"
#include "gui/tools/crc32calcform.h"
#include "guisupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>
#include <unistd.h>

// The window as a Linux user meets it: paths typed as a shell takes them, filters that say what
// they left out, counts as the locale writes them, an undo that can be watched and stopped.

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Controls by their names, as a user finds them by their captions.
template <class T = QPushButton> T* Control(const QWidget* form, const char* name) {
    // findChild searches all descendants by objectName. A missing control ends the whole run with
    // qFatal instead of returning null, so a renamed widget fails with its name rather than
    // crashing later.
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}

// Counts only top-level rows of the results model, because rowCount() is called without a parent
// index.
int ResultRows(const QWidget* form) {
    return Control<QAbstractItemView>(form, "AdvListView1")->model()->rowCount();
}

} // namespace

// Qt Test runs the private slots in declaration order, and each _data slot feeds rows to the slot
// with the same name minus the suffix.
class DesktopUseTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedFoldersExpandCompleteAndSayWhatIsMissing();
    void systemFilesPassedOverAreCountedAndCanBeSearched();
    void dialogCountsUseTheLocalesSeparators_data();
    void dialogCountsUseTheLocalesSeparators();
    void undoShowsACountAndCanBeCancelled();
    void smallThingsOfTheToolWindows();
    void theUpdateServerIsSetInTheSettingsDialog();
};

void DesktopUseTests::typedFoldersExpandCompleteAndSayWhatIsMissing() {
    TempTree home;
    const QString documents = home.mkdir(u"Documents"_s);
    const QString music = home.mkdir(u"Music"_s);
    home.write(u"Doc.txt"_s, "a file, not a folder");
    // HOME is pointed at the temporary tree so that "~" and relative paths resolve inside it. The
    // guard restores the old value on every exit path.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });

    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* edit = Control<QLineEdit>(form.get(), "edtFolder");
    auto* include = Control<gui::TFolderListBox>(form.get(), "DirectoriesListBox");
    // Focus and clear come first so that each call types into an empty edit that receives the key
    // events.
    const auto type = [edit](const QString& text) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        if (edit->completer()->popup()->isVisible()) // Enter belongs to the edit, not the popup
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    };

    type(u"~/Documents"_s);
    type(u"  Music "_s); // relative: from the home folder
    // Accepted folders come back as absolute paths with a trailing slash, and the edit is emptied
    // after each one.
    QCOMPARE(include->Entries(), (QStringList{documents + u'/', music + u'/'}));
    QCOMPARE(edit->text(), QString());

    // A folder that is not there stays to be corrected, and the status line says why.
    type(u"~/Nowhere"_s);
    // Rejected text stays in the edit for correction. Status panel 2 shows the path with "~"
    // already expanded to the home folder.
    QCOMPARE(edit->text(), u"~/Nowhere"_s);
    QCOMPARE(form->StatusPanelText(2), u" Folder \"%1/Nowhere\" does not exist."_s.arg(home.path()));
    QCOMPARE(include->Entries().size(), 2);
    type(u"~/Doc.txt"_s); // a file is no folder either
    QCOMPARE(include->Entries().size(), 2);
    // The next folder that is there takes the message away again.
    type(u"~"_s);
    // A bare "~" adds the home folder itself as a third entry.
    QCOMPARE(include->Entries().size(), 3);
    QVERIFY(!form->StatusPanelText(2).contains(u"does not exist"_s));

    // The edit offers the folders that begin with what was typed, under "~" and relative to home
    // too; "Doc.txt" is a file and not offered.
    QCompleter* completer = edit->completer();
    // Each pair is a typed prefix and the one folder it should complete to. The popup appears
    // asynchronously, so its visibility is polled for up to ten seconds.
    for (const auto& [typed, offered] : {std::pair{u"~/Do"_s, documents}, std::pair{u"Mu"_s, music}}) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTRY_VERIFY2_WITH_TIMEOUT(completer->popup()->isVisible(), qPrintable(typed), 10000);
        // Exactly one completion is expected, because Doc.txt also starts with "Do" but is a file.
        QCOMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), offered + u'/'); // typing on lists what lies in it
        completer->popup()->hide();
    }
    edit->clear();
}

void DesktopUseTests::systemFilesPassedOverAreCountedAndCanBeSearched() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings()); // "Protect Other System Files" on, as a new user has it
    TempTree tree;
    // Five files: two identical game.dat, two identical note.txt, and a lib.DLL with no twin.
    tree.write(u"a/game.dat"_s, "saved game");
    tree.write(u"b/game.dat"_s, "saved game");
    tree.write(u"b/lib.DLL"_s, "library");
    tree.write(u"a/note.txt"_s, "note");
    tree.write(u"b/note.txt"_s, "note");
    const auto form = MakeForm(folders, {tree.path()});
    form->show();

    form->StartButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    QPointer<gui::TSummaryForm> summary = form->SummaryForm();
    // Two rows: with .dat and .DLL passed over, only the note.txt pair remains a duplicate group.
    QCOMPARE(ResultRows(form.get()), 2);
    // The count of 3 is the two .dat files plus lib.DLL, so the upper-case .DLL is still caught by
    // *.dll. The quotes appear as &quot; because the body is HTML.
    QVERIFY2(summary->Body().contains(
                 u"3 files were passed over as system files (*.dll;*.sys;*.ocx;*.drv;*.dat;*.com): the "
                 "option &quot;Protect Other System Files&quot; leaves them out."_s),
             qPrintable(summary->Body()));
    const QList<QCheckBox*> options = summary->findChildren<QCheckBox*>();
    QCOMPARE(options.size(), 1);
    QCOMPARE(options[0]->text(), u"Search system files too"_s);
    options[0]->setChecked(true);
    QCOMPARE(summary->Button()->text(), u"Search Again"_s);
    summary->Button()->click();

    // Search Again frees the old summary, so the QPointer turns null, and a new summary appears
    // once the second search finishes.
    QTRY_VERIFY_WITH_TIMEOUT(summary.isNull() && form->SummaryForm() != nullptr, 60000);
    QVERIFY(!form->Settings().SkipSysFiles);
    // Four rows: both note.txt files and both game.dat files. lib.DLL still has no duplicate.
    QCOMPARE(ResultRows(form.get()), 4);
    QVERIFY(!form->SummaryForm()->Body().contains(u"system files"_s));
    QVERIFY(form->SummaryForm()->findChildren<QCheckBox*>().isEmpty());
    // Closes the second summary so the form can be torn down.
    form->SummaryForm()->Button()->click();
}

// Each row pairs a locale with the confirmation and the final report expected for 50,000 files of
// which 38,090 were deleted. The German row keeps English words and changes only the group
// separator.
void DesktopUseTests::dialogCountsUseTheLocalesSeparators_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("reported");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << u"Do you really want to delete 50,000 file(s)?"_s
                             << u"38,090 of 50,000 files were deleted."_s;
    QTest::newRow("German, in English words")
        << QLocale(QLocale::German, QLocale::Germany) << u"Do you really want to delete 50.000 file(s)?"_s
        << u"38.090 of 50.000 files were deleted."_s;
}

void DesktopUseTests::dialogCountsUseTheLocalesSeparators() {
    QFETCH(QLocale, locale);
    // A default-constructed QLocale captures the current default so the guard can restore it.
    // setDefault affects every later QLocale() in the process.
    const QLocale before;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // The default locale is set before the form is built, so its label is formatted with it.
    gui::TDeleteForm form(50000, nullptr);
    QFETCH(QString, asked);
    QCOMPARE(form.findChild<QLabel*>(u"CountLabel"_s)->text(), asked);
    QFETCH(QString, reported);
    QCOMPARE(actions::FinalReportText(actions::TActionKind::Trash, 38090, 50000), reported);
}

// Many files trashed at once come back behind a window that counts them and can be cancelled;
// the next undo brings the rest.
void DesktopUseTests::undoShowsACountAndCanBeCancelled() {
    // All files hold the same bytes, so all 3000 become duplicates of each other. Names are
    // zero-padded to four digits, f0000 to f2999.
    constexpr int Files = 3000;
    ScannedWindow w;
    for (int i = 0; i < Files; ++i)
        w.Tree.write(u"data/f%1.txt"_s.arg(i, 4, 10, QChar(u'0')), "same bytes");
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path(u"data"_s)}));
    // Points the trash at a folder inside the temporary tree, tagged with the current user id.
    w.Form->FileActions()->Trash = actions::TTrashEnv{EncodeFileName(w.Tree.path(u"trash"_s)), ::getuid()};
    QCOMPARE(ResultRows(w.Form.get()), Files);
    // Row 0 stays unselected, so 2,999 files are trashed and one stays in place.
    for (int row = 1; row < Files; ++row)
        FileAtRow(w.Form->State(), row).Selected = true;
    w.Form->CountSelected();
    {
        // Answers each modal by its object name: the delete form with OK, the confirm-delete-kind
        // box with Yes, and any other box with Ok.
        ModalScript script([](QWidget* modal) {
            if (modal->objectName() == u"DeleteForm"_s)
                modal->findChild<QPushButton*>(u"OKButton"_s)->click();
            else
                ClickButton(modal, modal->objectName() == QString::fromLatin1(gui::ConfirmDeleteKindName)
                                       ? QMessageBox::Yes
                                       : QMessageBox::Ok);
        });
        Control(w.Form.get(), "DeleteSelectedButton")->click();
        // The final report box marks the end of trashing. Its text is also the last entry recorded
        // by the script.
        QTRY_VERIFY_WITH_TIMEOUT(script.Count(u"KestrixMessageBox"_s) == 1, 120000);
        QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 2,999 of 2,999 files were deleted."_s);
    }
    // Undo is clicked only after the undo button has been refreshed and enabled; an earlier click
    // could find it stale.
    QTRY_VERIFY(w.Form->FileActions()->UndoButtonUpToDate() &&
                Control(w.Form.get(), "UndoLastActionButton")->isEnabled());

    // Counts the files present in data again, including the one that was never trashed.
    const auto restored = [&w] {
        int n = 0;
        for (int i = 0; i < Files; ++i)
            n += QFileInfo::exists(w.Tree.path(u"data/f%1.txt"_s.arg(i, 4, 10, QChar(u'0')))) ? 1 : 0;
        return n;
    };
    // Runs one undo and returns the last progress label seen together with the final report. The
    // progress window is found by polling top-level widgets every 5 ms, and only labels containing
    // " of " are taken, which skips a label shown before counting begins. When cancel is set, the
    // timer stops before the click, so Cancel is pressed only once.
    const auto undo = [&w](bool cancel) {
        QString label;
        QString report;
        ModalScript script([&report](QWidget* modal) {
            if (auto* form = qobject_cast<gui::TUndoForm*>(modal)) {
                form->UndoButton->click();
            } else {
                report = static_cast<QMessageBox*>(modal)->text();
                ClickButton(modal, QMessageBox::Ok);
            }
        });
        // The progress window: its count once it has one; Cancel when asked to.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&label, &watch, cancel] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                if (progress == nullptr ||
                    progress->objectName() != QString::fromLatin1(gui::UndoProgressName) ||
                    !progress->isVisible() || !progress->labelText().contains(u" of "_s))
                    continue;
                label = progress->labelText();
                if (cancel) {
                    watch.stop();
                    progress->findChild<QPushButton*>()->click();
                }
            }
        });
        watch.start();
        Control(w.Form.get(), "UndoLastActionButton")->click();
        // The report text is filled in by the script callback. A run that never reports within two
        // minutes aborts instead of hanging.
        if (!QTest::qWaitFor([&report] { return !report.isEmpty(); }, 120000))
            qFatal("the undo did not end");
        return std::pair{label, report};
    };

    const auto [firstLabel, firstReport] = undo(true);
    QVERIFY2(firstLabel.contains(u" of 2,999 files restored"_s), qPrintable(firstLabel));
    QVERIFY2(firstReport.contains(u"The undo was cancelled."_s), qPrintable(firstReport));
    const int back = restored();
    // Cancel must land partway: more than the one file never trashed, fewer than all of them.
    QVERIFY2(back > 1 && back < Files, qPrintable(QString::number(back)));
    // back - 1 leaves out the file of row 0, which was never trashed. For example, back = 1201
    // gives a report starting "1,200 of 2,999 files were restored."
    QVERIFY2(firstReport.startsWith(u"%1 of 2,999 files were restored."_s.arg(QLocale().toString(back - 1))),
             qPrintable(firstReport));

    // The second undo restores the rest, Files - back. For example, 3000 - 1201 = 1799 gives
    // "1,799 of 1,799".
    const auto [secondLabel, secondReport] = undo(false);
    Q_UNUSED(secondLabel);
    QVERIFY2(
        secondReport.startsWith(u"%1 of %1 files were restored."_s.arg(QLocale().toString(Files - back))),
        qPrintable(secondReport));
    QCOMPARE(restored(), Files);
}

void DesktopUseTests::smallThingsOfTheToolWindows() {
    // The calculator opens wide enough for its columns.
    gui::TfrmCRC32Calc calculator(nullptr);
    calculator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calculator));
    const auto* files = calculator.findChild<QTreeView*>(u"lvFiles"_s);
    int columns = 0;
    // Adds up the widths of the visible header sections. The viewport must be at least that wide
    // so that no column needs scrolling.
    for (int section = 0; section < files->header()->count(); ++section)
        if (!files->header()->isSectionHidden(section))
            columns += files->header()->sectionSize(section);
    QVERIFY2(files->viewport()->width() >= columns,
             qPrintable(u"%1 < %2"_s.arg(files->viewport()->width()).arg(columns)));
    calculator.close();

    // After the rename's refusal the text to correct has the focus, not OK.
    gui::TRenameForm rename(nullptr);
    auto* affix = rename.findChild<QLineEdit*>(u"PrefixEdit"_s);
    // Two refused values, one containing a colon and one empty. Each brings up a message box while
    // the rename window stays open.
    for (const QString& refused : {u"a:b"_s, QString()}) {
        affix->setText(refused);
        ModalAnswer box([](QWidget* b) { ClickButton(b, QMessageBox::Ok); });
        rename.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rename));
        rename.findChild<QPushButton*>(u"OKButton"_s)->click();
        QTRY_VERIFY(box.Answered());
        QTRY_COMPARE(rename.focusWidget(), affix); // the window's focus, active or not
        QVERIFY(rename.isVisible());
    }
    rename.reject();
}

void DesktopUseTests::theUpdateServerIsSetInTheSettingsDialog() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    // A fresh settings file has no update host.
    QCOMPARE(form->ToolSettings().UpdateHost, QString());
    ModalAnswer dialog([](QWidget* modal) {
        QCOMPARE(Control<QLineEdit>(modal, "edtUpdateHost")->placeholderText(),
                 u"host name; empty: Kestrix never asks for updates"_s);
        // The surrounding spaces show that the dialog trims its input, as the comparison below
        // expects.
        Control<QLineEdit>(modal, "edtUpdateHost")->setText(u" updates.example.org "_s);
        Control(modal, "OKButton")->click();
    });
    form->SettingsButtonClick();
    QTRY_VERIFY(dialog.Answered());
    QCOMPARE(form->Settings().UpdateHost, u"updates.example.org"_s);
    QCOMPARE(form->ToolSettings().UpdateHost, u"updates.example.org"_s); // before the file is saved
}

// Hands the test object to the runner that executes the slots.
std::unique_ptr<QObject> MakeDesktopUseTests() {
    return std::make_unique<DesktopUseTests>();
}

} // namespace kestrix::test

#include "desktopuse_test.moc"
