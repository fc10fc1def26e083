/*
 * GUI tests for the file actions of the duplicate result window: move to trash, permanent delete,
 * move, rename, replace with links, and undo of the last action. Each test builds a temporary tree
 * under data/ and opens an ActionWindow, which scans data/ and keeps its trash inside the same
 * tree. It then marks rows selected in the result state and presses a button or key. A ModalScript
 * callback answers each modal window the action opens, and Idle waits until the action and all its
 * boxes are done. Last, the test checks the files on disk, the rows' resolved flags, the undo
 * button and the recorded box texts. A script has to exist before the click that opens its
 * windows, and a test stops it before a second script takes over.
 */
#include "core/actions/actionlock.h"
#include "core/actions/trash.h"
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/results/resultlist.h"
#include "gui/actions/actionprogress.h"
#include "gui/actions/deleteform.h"
#include "gui/actions/fileactions.h"
#include "gui/actions/linkform.h"
#include "gui/actions/moveform.h"
#include "gui/actions/renameform.h"
#include "gui/actions/undoform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Modal windows are told apart by object name; the answer callbacks compare it with the form and
// message-box names.
QString Name(QWidget* w) {
    return w->objectName();
}

// The button is found by object name inside the modal, so the name must exist in that window.
void Click(QWidget* modal, const QString& button) {
    modal->findChild<QPushButton*>(button)->click();
}

// OK in the delete dialog after choosing the kind; Yes to its second question; OK to the rest.
std::function<void(QWidget*)> DeleteAnswers(bool permanently) {
    // The kind is captured by value, so the callback can be stored in a ModalScript or called from
    // inside another test's callback as the fallback answerer.
    return [permanently](QWidget* modal) {
        // In the delete dialog the radio button picks permanent delete or the Recycler choice (the
        // trash) before OK is pressed.
        if (Name(modal) == u"DeleteForm"_s) {
            (permanently ? modal->findChild<QRadioButton*>(u"DeleteRadio"_s)
                         : modal->findChild<QRadioButton*>(u"RecyclerRadio"_s))
                ->setChecked(true);
            Click(modal, u"OKButton"_s);
        } else if (Name(modal) == QString::fromLatin1(gui::ConfirmDeleteKindName)) {
            ClickButton(modal, QMessageBox::Yes);
        } else if (Name(modal) == QString::fromLatin1(gui::GroupGuardName)) {
            // The whole-group guard is answered No, so a test that selects every copy of a group
            // stops before the delete dialog unless its own callback answers the guard first.
            ClickButton(modal, QMessageBox::No);
        } else {
            // Any other box, such as the final report, is closed with OK.
            ClickButton(modal, QMessageBox::Ok);
        }
    };
}

// Test window scanned over data/ as its only root, with helpers that address rows by their path
// relative to data/.
struct ActionWindow : ScannedWindow {
    // Absolute path of the tree's trash folder; it is set only by Open.
    QString TrashHome;

    bool Open(TKestrixSettings settings = FreshSettings()) {
        // When the base window does not open, false comes back before the trash is set.
        if (!ScannedWindow::Open(settings, {Tree.path(u"data"_s)}))
            return false;
        // Trash inside the test's own folders, on the same file system as the files.
        TrashHome = Tree.path(u"trash"_s);
        // With this environment a trashed file lands in trash/files and gets a .trashinfo in
        // trash/info, which the first test checks.
        Form->FileActions()->Trash = actions::TTrashEnv{EncodeFileName(TrashHome), ::getuid()};
        return true;
    }
    // Sets the Selected flag straight in the result state rather than clicking the view. A path
    // with no row stops the run with qFatal, since later steps would otherwise act on row -1.
    void Select(const QStringList& relatives) const {
        for (const QString& r : relatives) {
            const int row = RowOf(u"data/"_s + r);
            if (row < 0)
                qFatal("no row for %s", qPrintable(r));
            FileAtRow(Form->State(), row).Selected = true;
        }
        // The flags were changed under the model, so every row is repainted and the selection
        // count is refreshed for the action buttons.
        Child<gui::TResultView>(*Form, "AdvListView1")->Model()->RepaintAll();
        Form->CountSelected();
    }
    // Reads the row's Deleted flag. Trash, move, rename and link set it for the rows they handled,
    // a skipped item leaves it clear, and undo clears it again.
    bool Resolved(const QString& relative) const {
        return FileAtRow(Form->State(), RowOf(u"data/"_s + relative)).Deleted;
    }
    // Unlike Select and Resolved, these paths are relative to the tree root, so they include the
    // data/ prefix.
    bool Exists(const QString& relative) const { return QFileInfo::exists(Tree.path(relative)); }
    // A missing or unreadable file reads as the text <missing>, so a failed QCOMPARE shows a
    // readable value instead of empty bytes.
    QByteArray Content(const QString& relative) const {
        QFile f(Tree.path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Waits until the action has run and its last box was answered.
    bool Idle() const {
        // Polls for up to 20 seconds until three things hold at once: no action running, no modal
        // window open, and the undo button refreshed from the journal. It returns false on
        // timeout.
        return QTest::qWaitFor(
            [this] {
                return !Form->FileActions()->Running() && !QApplication::activeModalWidget() &&
                       Form->FileActions()->UndoButtonUpToDate();
            },
            20000);
    }
};

// Builds two duplicate groups and one single file. photo.jpg in a/ and b/ plus b/sub/photo
// copy.jpg share their bytes and form a group of three. song.mp3 in a/ and c/ (5000 's' bytes
// each) forms a group of two, and unique.txt matches nothing. Deleting c/song.mp3 therefore leaves
// a/song.mp3 as the last copy of its group.
void MakeTree(const TempTree& tree) {
    tree.write(u"data/a/photo.jpg"_s, "picture bytes");
    tree.write(u"data/b/photo.jpg"_s, "picture bytes");
    tree.write(u"data/b/sub/photo copy.jpg"_s, "picture bytes");
    tree.writeSized(u"data/a/song.mp3"_s, 5000, 's');
    tree.writeSized(u"data/c/song.mp3"_s, 5000, 's');
    tree.write(u"data/a/unique.txt"_s, "nothing like it");
}

} // namespace

// Each private slot is one test case, run by the Qt test framework in declaration order; every
// case builds its own tree and window, so cases share no files.
class ActionTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trashMarksRowsResolvedAndUndoBringsThemBack();
    void emailModeOffersNoFileActionToUndo();
    void moveKeepsFolderStructureLogsAndRemovesEmptyFolders();
    void renameChecksTheAffixAndAddsASuffix();
    void wholeGroupGuardNoTouchesNothing();
    void failureQuestionsHaveSeparateYesToAll();
    void abortAndCancelStopTheRemainingItems();
    void moveTargetThatCannotBeMadeEndsBeforeAnyFile();
    void deleteKeyDeletesTheFocusedFile();
    void dialogsFollowTheirInputs();
    void actionWindowsFollowTheLanguage();
    void replaceWithLinksLinksTheSelectedFileToItsKeptCopy();
    void wholeGroupGuardComesBeforeTheConfirmations();
    void itemQuestionStandsAboveTheProgressWindow();
    void aSecondActionWaitsForTheLockHolder();
    void aJournalThatCannotBeWrittenStopsTheAction();
};

void ActionTests::trashMarksRowsResolvedAndUndoBringsThemBack() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    // Waits until the undo button reflects the journal, so the disabled state means there is
    // nothing to undo rather than that the journal was not read yet.
    QTRY_VERIFY(w.Form->FileActions()->UndoButtonUpToDate());
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    w.Select({u"b/photo.jpg"_s, u"c/song.mp3"_s});
    // The script is in place before the click so that it answers the windows the click opens.
    ModalScript script(DeleteAnswers(false));
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 2 of 2 files were deleted."_s);
    QVERIFY(!w.Exists(u"data/b/photo.jpg"_s) && !w.Exists(u"data/c/song.mp3"_s));
    // Only one trashed file is named photo.jpg, so its name in the trash is unchanged.
    QCOMPARE(w.Content(u"trash/files/photo.jpg"_s), "picture bytes");
    QVERIFY(w.Exists(u"trash/info/photo.jpg.trashinfo"_s) && w.Exists(u"trash/info/song.mp3.trashinfo"_s));
    // The unselected copies of the photo group stay where they were.
    QVERIFY(w.Exists(u"data/a/photo.jpg"_s) && w.Exists(u"data/b/sub/photo copy.jpg"_s));

    // Resolved rows: red, struck out, not selected; the others as before.
    const int row = w.RowOf(u"data/b/photo.jpg"_s);
    // Column 0 of a resolved row carries the red foreground, the strike-out font and the unchecked
    // state.
    const QModelIndex cell = Child<gui::TResultView>(*w.Form, "AdvListView1")->Model()->index(row, 0);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(cell.data(Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const QModelIndex kept =
        Child<gui::TResultView>(*w.Form, "AdvListView1")->Model()->index(w.RowOf(u"data/a/photo.jpg"_s), 0);
    QVERIFY(!kept.data(Qt::FontRole).value<QFont>().strikeOut());
    // After the action the status panel shows Waiting again and the central widget is enabled.
    QCOMPARE(w.Form->StatusPanelText(2), u" Status: Waiting"_s);
    QVERIFY(w.Form->centralWidget()->isEnabled());

    // The delete script stops, so the undo windows are answered only by the new script.
    script.Stop();
    // Undo Last Action: the window lists the action, both files come back, the rows reopen.
    QVERIFY(Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    QStringList listed;
    // Every entry of the undo list is recorded before Undo is pressed; the report box after it
    // gets OK.
    ModalScript undo([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TUndoForm*>(modal)) {
            for (int i = 0; i < form->ActionList->count(); ++i)
                listed << form->ActionList->item(i)->text();
            form->UndoButton->click();
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    Child<QPushButton>(*w.Form, "UndoLastActionButton")->click();
    QVERIFY(w.Idle());
    // The journal holds just the trash action, so the list has one entry, marked as undoable.
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed[0].contains(u"moved to the trash: 2 file(s)"_s) && listed[0].endsWith(u"can be undone"_s),
             qPrintable(listed[0]));
    QCOMPARE(undo.Seen.last(), u"KestrixMessageBox: 2 of 2 files were restored."_s);
    QCOMPARE(w.Content(u"data/b/photo.jpg"_s), "picture bytes");
    // Restoring removes the .trashinfo as well as putting the file back.
    QVERIFY(w.Exists(u"data/c/song.mp3"_s) && !w.Exists(u"trash/info/photo.jpg.trashinfo"_s));
    QVERIFY(!w.Resolved(u"b/photo.jpg"_s) && !w.Resolved(u"c/song.mp3"_s));
    // After the undo nothing is left to undo, so the button turns off.
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
}

// E-mail actions have a journal of their own: the file action the file journal holds is not
// offered as the last action while the window is in e-mail mode, and is again after it.
void ActionTests::emailModeOffersNoFileActionToUndo() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/photo.jpg"_s});
    {
        ModalScript script(DeleteAnswers(false));
        Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
        QVERIFY(w.Idle());
    }
    QVERIFY(Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    // Switching to the e-mail compare mode hides the file action from the undo button at once.
    w.Form->SetCompareMode(TCompareMode::cmOutlook,
                           Child<gui::TResultView>(*w.Form, "AdvListView1")->ColumnLayoutText());
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    w.Form->FileActions()->UpdateUndoButton(); // the journal read again finds the file action
    QTRY_VERIFY(w.Form->FileActions()->UndoButtonUpToDate());
    // Even after the journal is read again in e-mail mode, the button stays disabled.
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    // Back in a file compare mode, the file action is offered again once the journal has been
    // read.
    w.Form->SetCompareMode(TCompareMode::cmCRC32,
                           Child<gui::TResultView>(*w.Form, "AdvListView1")->ColumnLayoutText());
    QTRY_VERIFY(w.Form->FileActions()->UndoButtonUpToDate());
    QVERIFY(Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
}

void ActionTests::moveKeepsFolderStructureLogsAndRemovesEmptyFolders() {
    ActionWindow w;
    MakeTree(w.Tree);
    // An empty folder that holds no result file, to show that empty folders outside the result are
    // left alone.
    w.Tree.mkdir(u"data/b/sub/empty but not a result folder"_s);
    w.Tree.write(u"data/d/photo.jpg"_s, "picture bytes"); // d/ empties, b/ keeps a file
    // Empty result folders are removed, and logging writes only the file-moved event into
    // tree/logs.
    TKestrixSettings settings = FreshSettings();
    settings.RemoveEmpty = true;
    settings.LoggingEnabled = true;
    settings.LogDirectory = w.Tree.path(u"logs"_s);
    settings.LogEventMask = LogEventMask({.FileMoved = true});
    QVERIFY(w.Open(settings));
    w.Select({u"d/photo.jpg"_s, u"b/photo.jpg"_s});
    const QString target = w.Tree.path(u"target/new"_s); // made when the move starts
    // The dialog's first text and its selected part are kept to check the proposed default folder.
    QString firstText, firstSelection;
    ModalScript script([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TMoveForm*>(modal)) {
            firstText = form->DirectoryEdit->text();
            firstSelection = form->DirectoryEdit->selectedText();
            form->DirectoryEdit->setText(target);
            // With folder names kept, each file goes to the target followed by its whole absolute
            // original path.
            form->chkUseFolderNames->setChecked(true);
            form->OKButton->click();
        } else if (Name(modal) == QString::fromLatin1(gui::ConfirmMoveName)) {
            ClickButton(modal, QMessageBox::Yes);
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    Child<QPushButton>(*w.Form, "MoveSelectedButton")->click();
    QVERIFY(w.Idle());
    // The proposed folder is the user's documents folder plus KSX and today's date as ddMMyyyy;
    // only that last part is selected, so typing replaces just the name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString stamp = u"KSX"_s + QDate::currentDate().toString(u"ddMMyyyy"_s);
    QCOMPARE(firstText, documents + u'/' + stamp);
    QCOMPARE(firstSelection, stamp);
    QVERIFY2(script.Seen.contains(u"ConfirmMoveNumFilesTo: Are you sure you want to move 2 file(s) to\n"_s +
                                  target + u'?'),
             qPrintable(script.Seen.join(u" | "_s)));
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 2 of 2 files were moved to specified folder."_s);
    const QString data = w.Tree.path(u"data"_s);
    // The moved file's path is target, then the absolute data path, then d/photo.jpg.
    QFile moved(target + data + u"/d/photo.jpg"_s);
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), "picture bytes");
    QVERIFY(QFileInfo::exists(target + data + u"/b/photo.jpg"_s));
    QVERIFY(!w.Exists(u"data/d/photo.jpg"_s) && !w.Exists(u"data/b/photo.jpg"_s));
    // Only folders of the result go, and only when empty.
    QVERIFY(!w.Exists(u"data/d"_s));
    QVERIFY(w.Exists(u"data/b"_s) && w.Exists(u"data/b/sub/empty but not a result folder"_s));

    // Exactly one log file is written.
    QDir logs(settings.LogDirectory);
    const QStringList files = logs.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile log(logs.filePath(files[0]));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log is read as UTF-16 code units after its first two bytes; each moved file adds one
    // File Moved entry, so there are two in all.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QCOMPARE(text.count(u"File Moved"_s), 2);
    QVERIFY(text.contains(target + data + u"/d/photo.jpg"_s));
}

void ActionTests::renameChecksTheAffixAndAddsASuffix() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/sub/photo copy.jpg"_s, u"c/song.mp3"_s});
    // Collects the sample label as first shown and again after the switch to a postfix.
    QStringList samples;
    ModalScript script([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TRenameForm*>(modal)) {
            samples << form->RenameSampleLabel->text();
            // a:b contains a symbol the dialog refuses, so OK shows a message box and the dialog
            // stays open.
            form->PrefixEdit->setText(u"a:b"_s);
            form->OKButton->click(); // refused; the dialog stays
            // The second attempt is queued, so it runs after this callback returns and the rename
            // dialog is still open waiting for input.
            QTimer::singleShot(0, form, [&samples, form] {
                // With postfix _Dup_, photo copy.jpg becomes photo copy_Dup_.jpg and song.mp3
                // becomes song_Dup_.mp3; the suffix goes before the extension.
                form->PostfixRadio->setChecked(true);
                form->PrefixEdit->setText(u"_Dup_"_s);
                samples << form->MainLabel->text() + u' ' + form->RenameSampleLabel->text();
                form->OKButton->click();
            });
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    Child<QPushButton>(*w.Form, "RenameSelectedButton")->click();
    QVERIFY(w.Idle());
    // The first sample is the default prefix preview; the second joins the heading with the
    // postfix preview.
    QCOMPARE(samples, (QStringList{u"_Duplicate_Filename.ext"_s,
                                   u"Rename Files with a Postfix: Filename_Dup_.ext"_s}));
    // Two message boxes are seen: the refusal of a:b and the final report.
    QCOMPARE(script.Count(QString::fromLatin1(gui::MessageBoxName)), 2);
    QVERIFY(script.Seen[1].contains(u"The following symbols are not acceptable in file names:"_s));
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 2 of 2 files were renamed."_s);
    QCOMPARE(w.Content(u"data/b/sub/photo copy_Dup_.jpg"_s), "picture bytes");
    QVERIFY(w.Exists(u"data/c/song_Dup_.mp3"_s) && !w.Exists(u"data/c/song.mp3"_s));
    // A renamed row counts as resolved too.
    QVERIFY(w.Resolved(u"c/song.mp3"_s));
}

// The dialog chooses the kind and whether metadata may change (a hard link only); the selected
// file keeps its name and shares the kept copy's inode; the report says the space reclaimed.
void ActionTests::replaceWithLinksLinksTheSelectedFileToItsKeptCopy() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/photo.jpg"_s});
    QStringList states, previews;
    ModalScript script([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TLinkForm*>(modal)) {
            // Records the dialog's state step by step. The default kind offers no metadata option.
            // Hard link offers it, but the two photos have different metadata, so no file
            // qualifies and OK stays off until force is ticked.
            states << form->CountLabel->text();
            states << (form->ForceMetadataCheck->isEnabled() ? u"force offered"_s : u"no force"_s);
            previews << form->PreviewLabel->text();
            form->HardLinkRadio->setChecked(true);
            states << (form->ForceMetadataCheck->isEnabled() ? u"force offered"_s : u"no force"_s);
            previews << form->PreviewLabel->text();
            states << (form->OKButton->isEnabled() ? u"OK offered"_s : u"no OK"_s);
            form->ForceMetadataCheck->setChecked(true); // the files were written at different times
            previews << form->PreviewLabel->text();
            states << (form->OKButton->isEnabled() ? u"OK offered"_s : u"no OK"_s);
            form->OKButton->click();
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    QPushButton* button = Child<QPushButton>(*w.Form, "LinkSelectedButton");
    // The button text ends with the single ellipsis character U+2026, not three dots.
    QCOMPARE(button->text(), u"Replace with Links\u2026"_s);
    button->click();
    QVERIFY(w.Idle());
    QCOMPARE(states, (QStringList{u"Do you really want to replace 1 file(s) with links?"_s, u"no force"_s,
                                  u"force offered"_s, u"no OK"_s, u"OK offered"_s}));
    // Before OK the dialog says what the chosen kind can do here, and why not.
    QCOMPARE(previews.size(), 3);
    // For the default kind only the tail of the preview is checked; the number before it is not.
    QVERIFY2(previews[0].contains(u" of 1 file(s) can be cloned"_s), qPrintable(previews[0]));
    QVERIFY2(previews[1].startsWith(u"0 of 1 file(s) can be replaced with hard links"_s) &&
                 previews[1].contains(u"1 file(s) would be skipped: metadata differs from the kept copy"_s),
             qPrintable(previews[1]));
    QVERIFY2(previews[2].startsWith(u"1 of 1 file(s) can be replaced with hard links"_s) &&
                 !previews[2].contains(u"skipped"_s),
             qPrintable(previews[2]));
    // The report starts with the count and then gives the space reclaimed.
    QVERIFY2(script.Seen.last().startsWith(
                 u"KestrixMessageBox: 1 of 1 file was replaced with hard links.\nSpace reclaimed: "_s),
             qPrintable(script.Seen.last()));
    // Inode of a path in the tree, or 0 when stat fails.
    const auto inode = [&](const QString& relative) {
        struct stat st {};
        return ::stat(QFile::encodeName(w.Tree.path(relative)).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t kept = inode(u"data/a/photo.jpg"_s);
    // The selected name now shares the kept copy's inode and still reads the same bytes.
    QCOMPARE(inode(u"data/b/photo.jpg"_s), kept);
    QCOMPARE(w.Content(u"data/b/photo.jpg"_s), "picture bytes");
    QVERIFY(w.Resolved(u"b/photo.jpg"_s));

    // Undo gives the name its own file again; the kept copy keeps its inode.
    script.Stop();
    QVERIFY(Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
    QStringList listed;
    ModalScript undo([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TUndoForm*>(modal)) {
            listed << form->ActionList->item(0)->text();
            form->UndoButton->click();
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    Child<QPushButton>(*w.Form, "UndoLastActionButton")->click();
    QVERIFY(w.Idle());
    QVERIFY2(listed.value(0).contains(u"replaced with hard links: 1 file(s)"_s), qPrintable(listed.value(0)));
    // After undo b/photo.jpg is a separate file with its own inode and the same bytes; a/photo.jpg
    // keeps its inode.
    QVERIFY(inode(u"data/b/photo.jpg"_s) != kept);
    QCOMPARE(inode(u"data/a/photo.jpg"_s), kept);
    QCOMPARE(w.Content(u"data/b/photo.jpg"_s), "picture bytes");
}

void ActionTests::wholeGroupGuardNoTouchesNothing() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    // All three photo copies are selected, so the photo group is fully selected; c/song.mp3 alone
    // leaves a/song.mp3 unselected.
    w.Select({u"a/photo.jpg"_s, u"b/photo.jpg"_s, u"b/sub/photo copy.jpg"_s, u"c/song.mp3"_s});
    ModalScript script(DeleteAnswers(true)); // the guard is answered No
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    // The guard is the first question: No ends it before the delete dialog.
    QCOMPARE(script.Seen.size(), 1);
    QVERIFY2(script.Seen.last().startsWith(u"GroupGuardQuestion: Every copy of 1 group(s) is selected"_s),
             qPrintable(script.Seen.last()));
    // Nothing is deleted or resolved, and no action reaches the journal.
    for (const QString& f :
         {u"a/photo.jpg"_s, u"b/photo.jpg"_s, u"b/sub/photo copy.jpg"_s, u"c/song.mp3"_s}) {
        QVERIFY2(w.Exists(u"data/"_s + f), qPrintable(f));
        QVERIFY(!w.Resolved(f));
    }
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
}

void ActionTests::failureQuestionsHaveSeparateYesToAll() {
    ActionWindow w;
    // Four groups g1 to g4, each a file in a/ and its identical copy in b/.
    for (const QString& g : {u"g1"_s, u"g2"_s, u"g3"_s, u"g4"_s}) {
        w.Tree.write(u"data/a/"_s + g, "content of " + g.toLatin1());
        w.Tree.write(u"data/b/"_s + g, "content of " + g.toLatin1());
    }
    QVERIFY(w.Open());
    w.Select({u"b/g1"_s, u"b/g2"_s, u"b/g3"_s, u"b/g4"_s});
    // After the search: two files change, one goes away.
    w.Tree.write(u"data/b/g1"_s, "changed since the search");
    w.Tree.write(u"data/b/g2"_s, "changed as well, longer");
    // g3 is removed, so it gives a Cannot find question; g4 is unchanged and is the only file that
    // gets deleted.
    QVERIFY(QFile::remove(w.Tree.path(u"data/b/g3"_s)));
    ModalScript script([&](QWidget* modal) {
        if (Name(modal) == QString::fromLatin1(gui::ItemQuestionName)) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Cannot delete questions, for the changed g1 and g2, get Yes to All; the missing-file
            // question gets a plain Yes.
            ClickButton(modal, box->text().startsWith(u"Cannot delete"_s) ? QMessageBox::YesToAll
                                                                          : QMessageBox::Yes);
        } else {
            // All other windows get the permanent-delete answers, including No to any group guard.
            DeleteAnswers(true)(modal);
        }
    });
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    // One question for the changed files (Yes to All silences the second), one for the missing one.
    QCOMPARE(script.Count(QString::fromLatin1(gui::ItemQuestionName)), 2);
    QVERIFY2(script.Seen.contains(u"ItemQuestion: Cannot find file \""_s + w.Tree.path(u"data/b/g3"_s) +
                                  u"\".\nDo you want to ignore the error this time?"_s),
             qPrintable(script.Seen.join(u" | "_s)));
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 1 of 4 files were deleted."_s);
    // A changed file answered Yes is skipped: g1 and g2 keep their new content, stay unresolved
    // and stay selected. The missing g3 counts as resolved but not as deleted, hence 1 of 4.
    QCOMPARE(w.Content(u"data/b/g1"_s), "changed since the search"); // never touched
    QCOMPARE(w.Content(u"data/b/g2"_s), "changed as well, longer");
    QVERIFY(!w.Exists(u"data/b/g4"_s));
    QVERIFY(!w.Resolved(u"b/g1"_s) && w.Resolved(u"b/g3"_s) && w.Resolved(u"b/g4"_s));
    QVERIFY(FileAtRow(w.Form->State(), w.RowOf(u"data/b/g1"_s)).Selected);
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")
                 ->isEnabled()); // a permanent delete cannot be undone
}

// Abort in a question and Cancel in the progress window both end the action after the item in hand.
void ActionTests::abortAndCancelStopTheRemainingItems() {
    // Runs twice: first Abort in the question, then Cancel in the progress window followed by Yes
    // in the question.
    for (const bool cancel : {false, true}) {
        ActionWindow w;
        for (const QString& g : {u"g1"_s, u"g2"_s, u"g3"_s, u"g4"_s}) {
            w.Tree.write(u"data/a/"_s + g, "content of " + g.toLatin1());
            w.Tree.write(u"data/b/"_s + g, "content of " + g.toLatin1());
        }
        QVERIFY(w.Open());
        w.Select({u"b/g1"_s, u"b/g2"_s, u"b/g3"_s, u"b/g4"_s});
        for (const QString& g : {u"g1"_s, u"g2"_s, u"g3"_s, u"g4"_s}) // each fails its check
            w.Tree.write(u"data/b/"_s + g, "changed after the search");
        ModalScript script([&](QWidget* modal) {
            if (Name(modal) != QString::fromLatin1(gui::ItemQuestionName))
                return DeleteAnswers(false)(modal);
            if (cancel) {
                // Cancel is pressed while the question is still open, and Yes then closes the
                // question; the action must stop all the same.
                w.Form->FileActions()->Progress()->findChild<QPushButton*>()->click(); // its Cancel
                ClickButton(modal, QMessageBox::Yes);
            } else {
                ClickButton(modal, QMessageBox::Abort);
            }
        });
        Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
        QVERIFY(w.Idle());
        QCOMPARE(script.Count(QString::fromLatin1(gui::ItemQuestionName)), 1); // Yes alone would ask 4 times
        // No file was deleted in either case.
        QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 0 of 4 files were deleted."_s);
    }
}

void ActionTests::moveTargetThatCannotBeMadeEndsBeforeAnyFile() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/photo.jpg"_s});
    // The target lies under a regular file, so its folder cannot be made; write returns the file's
    // path.
    const QString target = w.Tree.write(u"a file"_s, "x") + u"/inside"_s;
    ModalScript script([&](QWidget* modal) {
        if (auto* form = qobject_cast<gui::TMoveForm*>(modal)) {
            form->DirectoryEdit->setText(target);
            form->OKButton->click();
        } else if (Name(modal) == QString::fromLatin1(gui::ConfirmMoveName)) {
            ClickButton(modal, QMessageBox::Yes);
        } else {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    Child<QPushButton>(*w.Form, "MoveSelectedButton")->click();
    QVERIFY(w.Idle());
    // The action ends with a message naming the target, leaves the file in place and adds nothing
    // to undo.
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: Directory \""_s + target + u"\" does not exist."_s);
    QVERIFY(w.Exists(u"data/b/photo.jpg"_s) && !w.Resolved(u"b/photo.jpg"_s));
    QVERIFY(!Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());
}

void ActionTests::deleteKeyDeletesTheFocusedFile() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    const int row = w.RowOf(u"data/c/song.mp3"_s);
    // Only focus is set, no selection: the Delete key acts on the focused row.
    w.Focus(row);
    ModalScript script(DeleteAnswers(false));
    QTest::keyClick(Child<gui::TResultView>(*w.Form, "AdvListView1"), Qt::Key_Delete);
    QVERIFY(w.Idle());
    // The delete dialog comes first, with its heading in the recorded text.
    QCOMPARE(script.Seen.first(), u"DeleteForm: Remove Duplicate Files"_s);
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 1 of 1 file was deleted."_s);
    QVERIFY(!w.Exists(u"data/c/song.mp3"_s) && w.Exists(u"trash/files/song.mp3"_s));
    QVERIFY(w.Resolved(u"c/song.mp3"_s));
    QVERIFY(Child<QPushButton>(*w.Form, "UndoLastActionButton")->isEnabled());

    // The last copy of its group asks the guard first; No keeps it.
    script.Stop();
    // a/song.mp3 is now the only remaining copy of its group.
    w.Focus(w.RowOf(u"data/a/song.mp3"_s));
    // DeleteAnswers answers the guard No, so this delete ends at the guard.
    ModalScript again(DeleteAnswers(false));
    QTest::keyClick(Child<gui::TResultView>(*w.Form, "AdvListView1"), Qt::Key_Delete);
    QVERIFY(w.Idle());
    QCOMPARE(again.Count(QString::fromLatin1(gui::GroupGuardName)), 1);
    QVERIFY2(again.Seen.last().startsWith(u"GroupGuardQuestion: This is the last copy of its group"_s),
             qPrintable(again.Seen.last()));
    QVERIFY(w.Exists(u"data/a/song.mp3"_s));
}

void ActionTests::dialogsFollowTheirInputs() {
    // A plain parent widget: these checks run the dialogs without a result window.
    QWidget parent;
    // Delete dialog: count 0 shows nothing; No to the second question keeps the dialog open.
    QCOMPARE(gui::ShowDeleteDialog(&parent, 0), 0);
    int answered = 0;
    ModalScript script([&](QWidget* modal) {
        if (Name(modal) == u"DeleteForm"_s) {
            QCOMPARE(modal->findChild<QLabel*>(u"CountLabel"_s)->text(),
                     u"Do you really want to delete 3 file(s)?"_s);
            // Only the first time the delete dialog is seen does the callback choose permanent
            // delete and press OK.
            if (answered++ == 0) {
                modal->findChild<QRadioButton*>(u"DeleteRadio"_s)->setChecked(true);
                Click(modal, u"OKButton"_s);
            }
        } else if (Name(modal) == QString::fromLatin1(gui::ConfirmDeleteKindName)) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // No is the default button of the permanent-delete question.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            ClickButton(modal, QMessageBox::No);
            // Still open: cancel it now.
            QTimer::singleShot(50, [] {
                if (QWidget* form = QApplication::activeModalWidget())
                    Click(form, u"CancelButton"_s);
            });
        }
    });
    QCOMPARE(gui::ShowDeleteDialog(&parent, 3), 0);
    QVERIFY(
        script.Seen.contains(u"ConfirmDeleteKind: Are you sure you want to permanently delete 3 file(s)?"_s));

    // Rename dialog: heading and sample follow the radio buttons and the edit.
    gui::TRenameForm rename(&parent);
    QCOMPARE(rename.MainLabel->text(), u"Rename Files with a Prefix:"_s);
    rename.PrefixEdit->setText(u"X_"_s);
    QCOMPARE(rename.RenameSampleLabel->text(), u"X_Filename.ext"_s);
    rename.PostfixRadio->setChecked(true);
    QCOMPARE(rename.RenameSampleLabel->text(), u"FilenameX_.ext"_s);
    QCOMPARE(rename.MainLabel->text(), u"Rename Files with a Postfix:"_s);
    rename.PrefixEdit->clear();
    ModalScript empty([](QWidget* modal) { ClickButton(modal, QMessageBox::Ok); });
    // OK with an empty postfix shows one message and leaves the choice at 0.
    rename.OKButtonClick();
    QCOMPARE(empty.Seen, QStringList{u"KestrixMessageBox: Please, enter a postfix."_s});
    QCOMPARE(rename.ActionChoice(), 0);
}

void ActionTests::actionWindowsFollowTheLanguage() {
    TLanguageManager& languages = LanguageManager();
    // Language files are registered from the directory given at build time.
    languages.RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    // Switches to the language with this ID; the expected texts below are in that language.
    languages.SetCurrentLanguageID(0x0407);
    // The guard restores English when the test returns, even after a failed check, so later tests
    // see English texts.
    const auto english = qScopeGuard([&] { languages.SetCurrentLanguageID(EnglishLangID); });
    QCOMPARE(Child<QPushButton>(*form, "UndoLastActionButton")->text(), u"Letzte Aktion rückgängig"_s);
    QCOMPARE(form->FileActions()->MoveForm()->WarningLabel->text(),
             u"Sie können das Verschieben mit „Letzte Aktion rückgängig“ zurücknehmen."_s);
    QCOMPARE(form->FileActions()->RenameForm()->windowTitle(), u"Doppelte Dateien umbenennen"_s);
    QCOMPARE(form->FileActions()->RenameForm()->MainLabel->text(), LocalText("RenameWithPrefix"));
    // The plural report is built from the localized template with 2 and 3 filled in; the 1 of 1
    // case has its own singular wording.
    QCOMPARE(actions::FinalReportText(actions::TActionKind::Move, 2, 3),
             FormatText(LocalText("NumberOfFilesMoved"), {u"2"_s, u"3"_s}));
    QCOMPARE(actions::FinalReportText(actions::TActionKind::Move, 1, 1),
             u"1 von 1 Datei wurde in den gewählten Ordner verschoben."_s);
    QCOMPARE(Child<QPushButton>(*form, "LinkSelectedButton")->text(), u"Durch Links ersetzen\u2026"_s);
    QCOMPARE(form->FileActions()->LinkForm()->windowTitle(), u"Durch Links ersetzen"_s);
    QCOMPARE(actions::FinalReportText(actions::TActionKind::HardLink, 2, 2),
             u"2 von 2 Dateien wurden durch harte Links ersetzt."_s);
}

// Yes to the guard: then the action's own dialog and its confirmation, and the action runs.
void ActionTests::wholeGroupGuardComesBeforeTheConfirmations() {
    // Runs for delete, then for move, with both song copies selected so the whole song group is
    // guarded.
    for (const bool move : {false, true}) {
        ActionWindow w;
        MakeTree(w.Tree);
        QVERIFY(w.Open());
        w.Select({u"a/song.mp3"_s, u"c/song.mp3"_s});
        const QString target = w.Tree.path(u"target"_s);
        ModalScript script([&](QWidget* modal) {
            if (Name(modal) == QString::fromLatin1(gui::GroupGuardName)) {
                ClickButton(modal, QMessageBox::Yes);
            } else if (auto* form = qobject_cast<gui::TMoveForm*>(modal)) {
                form->DirectoryEdit->setText(target);
                form->OKButton->click();
            } else if (Name(modal) == QString::fromLatin1(gui::ConfirmMoveName)) {
                ClickButton(modal, QMessageBox::Yes);
            } else {
                DeleteAnswers(false)(modal);
            }
        });
        (move ? Child<QPushButton>(*w.Form, "MoveSelectedButton")
              : Child<QPushButton>(*w.Form, "DeleteSelectedButton"))
            ->click();
        QVERIFY(w.Idle());
        // Keeps the part of each entry before the first colon, the window name, to check the order
        // of windows.
        QStringList names;
        for (const QString& seen : script.Seen)
            names << seen.section(u':', 0, 0);
        const QStringList expected =
            move ? QStringList{QString::fromLatin1(gui::GroupGuardName), u"MoveForm"_s,
                               QString::fromLatin1(gui::ConfirmMoveName), u"KestrixMessageBox"_s}
                 : QStringList{QString::fromLatin1(gui::GroupGuardName), u"DeleteForm"_s,
                               QString::fromLatin1(gui::ConfirmDeleteKindName), u"KestrixMessageBox"_s};
        QCOMPARE(names, expected);
        // With Yes to the guard, both song copies leave data/ in either case.
        QVERIFY(!w.Exists(u"data/a/song.mp3"_s) && !w.Exists(u"data/c/song.mp3"_s));
    }
}

// A failed item's question belongs to the progress window and stands above it, even when it
// comes before the progress window would have shown by itself.
void ActionTests::itemQuestionStandsAboveTheProgressWindow() {
    ActionWindow w;
    for (const QString& g : {u"g1"_s, u"g2"_s}) {
        w.Tree.write(u"data/a/"_s + g, "content of " + g.toLatin1());
        w.Tree.write(u"data/b/"_s + g, "content of " + g.toLatin1());
    }
    QVERIFY(w.Open());
    w.Select({u"b/g1"_s, u"b/g2"_s});
    // Only g1 changes after the search, so one question comes up and g2 is deleted.
    w.Tree.write(u"data/b/g1"_s, "changed after the search");
    QStringList checks;
    ModalScript script([&](QWidget* modal) {
        if (Name(modal) != QString::fromLatin1(gui::ItemQuestionName))
            return DeleteAnswers(false)(modal);
        gui::TActionProgress* progress = w.Form->FileActions()->Progress();
        // Four facts taken while the question is open: the progress window is visible, the
        // question is its child, the window system keeps the question above it, and the question
        // is the active modal window.
        checks << (progress != nullptr && progress->isVisible() ? u"progress shown"_s : u"progress hidden"_s)
               << (progress != nullptr && modal->parentWidget() == progress ? u"child of progress"_s
                                                                            : u"child of another window"_s)
               << (progress != nullptr && modal->windowHandle() != nullptr &&
                           modal->windowHandle()->transientParent() == progress->windowHandle()
                       ? u"kept above progress"_s
                       : u"not kept above progress"_s)
               << (QApplication::activeModalWidget() == modal ? u"active"_s : u"not active"_s);
        ClickButton(modal, QMessageBox::Yes);
    });
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    QCOMPARE(checks, (QStringList{u"progress shown"_s, u"child of progress"_s, u"kept above progress"_s,
                                  u"active"_s}));
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 1 of 2 files were deleted."_s);
}

// Another action holds the per-user lock: this one waits with a window that names it, and
// starts by itself when the lock is free.
void ActionTests::aSecondActionWaitsForTheLockHolder() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/photo.jpg"_s});
    // A lock on the same path as the actions' lock, held by the test itself; TryAcquire must
    // report Held before the click.
    actions::TActionLock other(actions::ActionLockPath(w.Form->FileActions()->JournalPath()));
    QCOMPARE(other.TryAcquire(), actions::TActionLock::TState::Held);
    QString waitText;
    // Starts true, so the check below fails unless the wait window was seen.
    bool touchedWhileWaiting = true;
    ModalScript script([&](QWidget* modal) {
        if (Name(modal) != QString::fromLatin1(gui::LockWaitName))
            return DeleteAnswers(false)(modal);
        waitText = qobject_cast<QMessageBox*>(modal)->text();
        // The file must still exist while the action waits for the lock.
        touchedWhileWaiting = !w.Exists(u"data/b/photo.jpg"_s);
        other.Release(); // the other action ends
    });
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    // The wait text names the holder's process id, which is this test process.
    QVERIFY2(waitText.contains(u"process %1"_s.arg(::getpid())), qPrintable(waitText));
    QVERIFY(!touchedWhileWaiting);
    QCOMPARE(script.Seen.last(), u"KestrixMessageBox: 1 of 1 file was deleted."_s);
    QVERIFY(!w.Exists(u"data/b/photo.jpg"_s));
}

void ActionTests::aJournalThatCannotBeWrittenStopsTheAction() {
    ActionWindow w;
    MakeTree(w.Tree);
    QVERIFY(w.Open());
    w.Select({u"b/photo.jpg"_s, u"c/song.mp3"_s});
    const QString journal = w.Form->FileActions()->JournalPath();
    QVERIFY(QDir().mkpath(journal)); // a folder in its place
    ModalScript script(DeleteAnswers(false));
    Child<QPushButton>(*w.Form, "DeleteSelectedButton")->click();
    QVERIFY(w.Idle());
    // The message names the journal path and says nothing was done; both files stay and no row is
    // resolved.
    QVERIFY2(script.Seen.last().startsWith(u"KestrixMessageBox: "_s) &&
                 script.Seen.last().contains(journal) && script.Seen.last().contains(u"Nothing was done"_s),
             qPrintable(script.Seen.last()));
    QVERIFY(w.Exists(u"data/b/photo.jpg"_s) && w.Exists(u"data/c/song.mp3"_s));
    QVERIFY(!w.Resolved(u"b/photo.jpg"_s) && !w.Resolved(u"c/song.mp3"_s));
}

// Returns a new instance of the test object, owned by the caller.
std::unique_ptr<QObject> MakeActionTests() {
    return std::make_unique<ActionTests>();
}

} // namespace kestrix::test

#include "actions_test.moc"
