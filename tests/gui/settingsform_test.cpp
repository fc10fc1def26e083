/*
 * Drives the settings dialog and the checksum calculator through their widgets, then checks what
 * reaches the settings file and the main window. Most tests open the dialog from the main window's
 * Settings button and answer it inside a ModalAnswer callback, because the dialog runs modally.
 * Others build the dialog directly over a local settings object. UnusualSettings gives every page
 * a non-default value, so each check can tell a loaded value from a default. CloseOnExit stops a
 * failed check inside a callback from leaving the modal loop running.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "gui/results/resultview.h"
#include "gui/tools/crc32calcform.h"
#include "gui/tools/settingsform.h"
#include "guisupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Settings unlike the defaults on every page.
TKestrixSettings UnusualSettings(const TestFolders& folders) {
    TKestrixSettings s = FreshSettings();
    s.CompareMode = TCompareMode::cmFileName;
    s.CompareFileExt = false;
    s.CompareFileSize = true;
    s.SkipHiddenFiles = false; // "Include Hidden Objects" ticked
    s.RemoveEmpty = true;
    s.ShowQuickTips = false;
    s.EnableWizard = true;
    s.LimitFileNameLen = true;
    s.MaxFileNameLen = 12;
    s.LoggingEnabled = true;
    s.LoggingDisableWarning = true;
    // mkdir gives the path without a trailing slash, so one is appended; the dialog test compares
    // the edit's text against this exact string.
    s.LogDirectory = folders.Tree().mkdir(u"logs"_s) + u'/';
    s.DaysToKeepLogFiles = 30;
    // The dialog shows bit 6 as LogEventBoxes[3]: box i stands for bit i + 3, as ticking box 0
    // later adds bit 3 to the saved mask.
    s.LogEventMask = BaseLogEventMask | (1u << 6); // Folder Skipped
    // Only the genre bit is set; the dialog shows it as MusicTagBoxes[5], and its box 0 is the
    // title bit.
    s.CompareColumns = ColumnBit(TKSXColumn::ecTagGenre);
    // Bits 0 and 4 appear as EmailBoxes[2] and [6], so e-mail box i maps to bit i - 2.
    s.OutlookOptions = 0b0001'0001; // Subfolders, Subject
    s.MailAccounts.ImapTimeoutSeconds = 75;
    return s;
}

// Closes a dialog that a failed check inside a modal answer left open, so the test ends.
struct CloseOnExit {
    QDialog* Dialog;
    // Rejects only a dialog that is still visible, so a dialog already closed by OK or Cancel is
    // left alone.
    ~CloseOnExit() {
        if (Dialog != nullptr && Dialog->isVisible())
            Dialog->reject();
    }
};

} // namespace

class SettingsFormTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPageShowsTheFileAndOkWritesItBack();
    void everyBoxOfTheSettingsTableIsOneCheckBoxOfTheDialog();
    void cancelWritesNothingAndRestoresTheLanguage();
    void okIsRefusedOnThePageConcerned_data();
    void okIsRefusedOnThePageConcerned();
    void theLoggingNoticeFlagSurvivesCancel();
    void crcButtonOpensTheCalculatorAndDropsTheChanges();
    void calculatorListsChecksumsAndClearsCleanly();
    void calculatorColumnsMenuAndLayout();
};

void SettingsFormTests::everyPageShowsTheFileAndOkWritesItBack() {
    TestFolders folders;
    const TKestrixSettings s = UnusualSettings(folders);
    folders.SaveSettings(s);
    {
        // The form lives in its own block, so its close has written the file before LoadSettings
        // reads it back.
        const auto form = MakeForm(folders);
        ModalAnswer answer([&](QWidget* modal) {
            auto* d = qobject_cast<gui::TSettingsForm*>(modal);
            // Declared before the first check, so an early return from a failed QVERIFY still
            // closes the dialog.
            const CloseOnExit guard{d};
            QVERIFY(d != nullptr);
            QCOMPARE(d->PageControl->currentIndex(), 0);
            QCOMPARE(d->PageControl->count(), 6);
            QCOMPARE(d->PageControl->tabText(0), u"  &File Search  "_s);
            // File Search
            QVERIFY(d->ModeButtons[2]->isChecked());
            QVERIFY(!d->chkIncludeExtension->isChecked());
            QVERIFY(d->chkIncludeFileSize->isChecked());
            QVERIFY(d->chkIncludeHidden->isChecked());
            QVERIFY(d->chkRemoveEmpty->isChecked());
            QVERIFY(!d->chkIncludeFilename->isEnabled()); // only in the content modes
            QVERIFY(!d->ModeButtons[3]->isEnabled());     // no tag library bound
            QVERIFY(d->ModeButtons[4]->isEnabled());      // e-mails of the mail stores
            // Preferences
            QVERIFY(!d->chkShowQuickTips->isChecked());
            QVERIFY(d->chkLaunchWizard->isChecked());
            QVERIFY(d->chkLimitFileNameLen->isChecked());
            QCOMPARE(d->edtFileNameLen->text(), u"12"_s);
            // Logging
            QVERIFY(d->chkEnableLogging->isChecked());
            QCOMPARE(d->edtLogDirectory->text(), s.LogDirectory);
            QCOMPARE(d->seDaysToKeep->value(), 30);
            QVERIFY(d->LogEventBoxes[3]->isChecked());
            QVERIFY(!d->LogEventBoxes[0]->isChecked());
            // Music Tags and e-mails
            QVERIFY(d->MusicTagBoxes[5]->isChecked());
            QVERIFY(!d->MusicTagBoxes[0]->isChecked());
            QVERIFY(!d->MusicTagsPage->isEnabled());
            QVERIFY(d->EmailBoxes[2]->isChecked());
            QVERIFY(d->EmailBoxes[6]->isChecked());
            QVERIFY(!d->EmailBoxes[0]->isChecked());
            QVERIFY(!d->EmailPage->isEnabled());
            // The accounts' timeout is no field of the mode: editable whatever the mode.
            QCOMPARE(d->seImapTimeout->value(), 75);
            QVERIFY(d->seImapTimeout->isEnabled());
            QCOMPARE(d->seImapTimeout->minimum(), 1);
            QCOMPARE(d->seImapTimeout->maximum(), 3600);

            // Change something on every page, then OK.
            d->ModeButtons[0]->click();
            QVERIFY(d->chkIncludeFilename->isEnabled());
            QVERIFY(!d->edtFileNameLen->isEnabled());
            // Unticking Include Hidden saves SkipHiddenFiles, the inverse field, as true.
            d->chkIncludeHidden->setChecked(false);
            d->chkShowQuickTips->setChecked(true);
            d->edtFileNameLen->setText(u"7"_s);
            // Box 0 adds bit 3: BaseLogEventMask | bit 6 is saved as BaseLogEventMask | bit 3 |
            // bit 6.
            d->LogEventBoxes[0]->setChecked(true);
            d->seDaysToKeep->setValue(3);
            // Adds the title bit next to genre, although the tag page is disabled in the file-name
            // mode that was loaded.
            d->MusicTagBoxes[0]->setChecked(true);
            d->chkMasterSelectMode->setChecked(true);
            d->seImapTimeout->setValue(240);
            d->OKButton->click();
        });
        // The click runs the dialog modally; the callback above answers it before click returns.
        Child<QPushButton>(*form, "SettingsButton")->click();
        QVERIFY(answer.Answered());
        QCOMPARE(form->Settings().CompareMode, TCompareMode::cmCRC32);
        QCOMPARE(form->ColCompareMode(), TCompareMode::cmCRC32); // the window applied the new mode
        QVERIFY(form->SourceTargetMode());                       // and master select mode
        QVERIFY(form->close());
    }
    const TKestrixSettings saved = folders.LoadSettings();
    QCOMPARE(saved.CompareMode, TCompareMode::cmCRC32);
    QVERIFY(saved.SkipHiddenFiles);
    QVERIFY(saved.ShowQuickTips);
    QCOMPARE(saved.MaxFileNameLen, 7);
    QVERIFY(saved.LimitFileNameLen);
    QCOMPARE(saved.LogEventMask, std::uint16_t(BaseLogEventMask | (1u << 3) | (1u << 6)));
    QCOMPARE(saved.DaysToKeepLogFiles, 3);
    QCOMPARE(saved.CompareColumns, ColumnBit(TKSXColumn::ecTagTitle) | ColumnBit(TKSXColumn::ecTagGenre));
    // No e-mail box was changed, so the mask is saved as it was loaded.
    QCOMPARE(saved.OutlookOptions, std::uint8_t(0b0001'0001));
    QVERIFY(saved.SourceTarget);
    QCOMPARE(saved.MailAccounts.ImapTimeoutSeconds, 240);
    QVERIFY(saved.EnableWizard); // untouched boxes keep their values
}

// The dialog binds its yes/no boxes by the core's table: each name must be one check box of the
// dialog, which shows and gives that value alone.
void SettingsFormTests::everyBoxOfTheSettingsTableIsOneCheckBoxOfTheDialog() {
    // A default settings object is enough here, because each step compares the dialog only with
    // itself.
    TKestrixSettings settings;
    gui::TSettingsForm dialog(settings, TSettingsFormContext{true, true}, nullptr);
    // For each table row: find the one box by object name, flip its field and push it with
    // SetValues to see the box follow. Then toggle the box and check that Values differs from the
    // pushed set only in that field, flipped back.
    for (const TSettingsBox& box : SettingsFormBoxes()) {
        const QString name = QString::fromLatin1(box.Control);
        const QList<QCheckBox*> found = dialog.findChildren<QCheckBox*>(name);
        // A name that matches no box, or two boxes, fails here and names the row.
        QVERIFY2(found.size() == 1, qPrintable(name));
        TSettingsFormValues values = dialog.Values();
        values.*box.Value = !(values.*box.Value);
        dialog.SetValues(values);
        QCOMPARE(found.front()->isChecked(), values.*box.Value);
        found.front()->setChecked(!found.front()->isChecked());
        TSettingsFormValues back = values;
        back.*box.Value = !(back.*box.Value);
        QVERIFY2(dialog.Values() == back, qPrintable(name));
    }
}

void SettingsFormTests::cancelWritesNothingAndRestoresTheLanguage() {
    TLanguageManager& languages = LanguageManager();
    // Registers the language files so that the combo box offers more than one language and is
    // shown.
    languages.RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
    TestFolders folders;
    const TKestrixSettings s = UnusualSettings(folders);
    folders.SaveSettings(s);
    const auto form = MakeForm(folders);
    const TKestrixSettings before = form->Settings();
    QString germanCaption;
    ModalAnswer answer([&](QWidget* modal) {
        auto* d = qobject_cast<gui::TSettingsForm*>(modal);
        const CloseOnExit guard{d};
        QVERIFY(!d->cbLanguage->isHidden()); // two languages are offered
        // The test calls cbLanguageChange after setting the index to apply the choice while the
        // dialog stays open.
        d->cbLanguage->setCurrentIndex(d->cbLanguage->findData(0x0407));
        d->cbLanguageChange();
        // The caption is read from the OK button's window, which is the dialog, before Cancel
        // restores English.
        germanCaption = d->OKButton->parentWidget()->windowTitle();
        QCOMPARE(d->findChild<QLabel*>(u"lblImapTimeoutSeconds"_s)->text(), u"Sekunden"_s);
        // Restore Defaults puts the defaults into the dialog, mode button 0 and a 30-second IMAP
        // timeout; the Cancel below keeps them out of the settings.
        d->btnRestoreDefaults->click();
        QVERIFY(d->ModeButtons[0]->isChecked());
        QCOMPARE(d->seImapTimeout->value(), 30);
        d->CancelButton->click();
    });
    Child<QPushButton>(*form, "SettingsButton")->click();
    QVERIFY(answer.Answered());
    QCOMPARE(languages.CurrentLanguageID(), EnglishLangID);
    QVERIFY(germanCaption != u"Settings"_s); // the language did switch while the dialog was open
    // Nothing was written, and the window's column compare mode is still the loaded file-name
    // mode.
    QCOMPARE(form->Settings(), before);
    QCOMPARE(form->ColCompareMode(), TCompareMode::cmFileName);
}

// Each row gives the typed length, whether music-tag mode is chosen, the page the dialog must
// switch to and the expected message.
void SettingsFormTests::okIsRefusedOnThePageConcerned_data() {
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("noTag");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    // Lengths below 1 and text that is not a number all get the same message, on page 1, which
    // holds the length edit.
    QTest::newRow("zero") << u"0"_s << false << 1 << u"'0' is not a valid integer value"_s;
    QTest::newRow("negative") << u"-3"_s << false << 1 << u"'-3' is not a valid integer value"_s;
    QTest::newRow("letters") << u"abc"_s << false << 1 << u"'abc' is not a valid integer value"_s;
    // A valid length of 5 lets the check reach the empty tag selection, which is reported on page
    // 3.
    QTest::newRow("no music tag") << u"5"_s << true << 3 << u"Please select at least one music tag."_s;
}

void SettingsFormTests::okIsRefusedOnThePageConcerned() {
    QFETCH(QString, length);
    QFETCH(bool, noTag);
    QFETCH(int, page);
    QFETCH(QString, message);
    TKestrixSettings s = FreshSettings();
    const TKestrixSettings before = s;
    // A tag library is offered here so that music-tag mode can be chosen.
    gui::TSettingsForm d(s, {true, false}, nullptr);
    d.show();
    // File-name mode for the length rows, so the cleared tag boxes do not count; music-tag mode
    // for the last row.
    d.ModeButtons[noTag ? 3 : 2]->click();
    d.chkLimitFileNameLen->setChecked(true);
    d.edtFileNameLen->setText(length);
    // All tag boxes are cleared for every row; only music-tag mode turns this into an error.
    for (QCheckBox* b : d.MusicTagBoxes)
        b->setChecked(false);
    ModalAnswer answer([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
    // Called directly: the refused OK raises a message box, which the answer above closes with Ok.
    d.OKButtonClick();
    QVERIFY(answer.Answered());
    QCOMPARE(answer.Text(), message);
    QCOMPARE(d.PageControl->currentIndex(), page);
    // The dialog stays open and unaccepted, and the caller's settings are untouched.
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), 0);
    QCOMPARE(s, before);
}

void SettingsFormTests::theLoggingNoticeFlagSurvivesCancel() {
    TKestrixSettings s = FreshSettings();
    gui::TSettingsForm d(s, {}, nullptr);
    d.show();
    // The logging notice carries a check box; the callback ticks it before closing the notice.
    ModalAnswer answer([](QWidget* box) {
        box->findChild<QCheckBox*>()->setChecked(true);
        ClickButton(box, QMessageBox::Ok);
    });
    // Enabling logging shows the notice and then enables the event boxes.
    d.chkEnableLogging->click();
    QVERIFY(answer.Answered());
    QCOMPARE(answer.Text(), LocalText("LoggingPerformance"));
    QVERIFY(d.LogEventBoxes[0]->isEnabled());
    // Cancel drops the logging switch, yet the notice flag has already reached the settings and
    // survives.
    d.CancelButton->click();
    QVERIFY(s.LoggingDisableWarning);
    QVERIFY(!s.LoggingEnabled);
}

void SettingsFormTests::crcButtonOpensTheCalculatorAndDropsTheChanges() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    const TKestrixSettings before = form->Settings();
    // Ticks a box and opens page 5, whose CRC button closes the dialog and opens the calculator as
    // a child of the main window.
    ModalAnswer answer([](QWidget* modal) {
        auto* d = qobject_cast<gui::TSettingsForm*>(modal);
        d->chkRemoveEmpty->setChecked(true);
        d->PageControl->setCurrentIndex(5);
        d->btnCRCCalculator->click();
    });
    Child<QPushButton>(*form, "SettingsButton")->click();
    QVERIFY(answer.Answered());
    QVERIFY(Child<gui::TfrmCRC32Calc>(*form, "frmCRC32Calc")->isVisible());
    // The ticked Remove Empty box was not applied.
    QCOMPARE(form->Settings(), before);
    Child<gui::TfrmCRC32Calc>(*form, "frmCRC32Calc")->close();
}

void SettingsFormTests::calculatorListsChecksumsAndClearsCleanly() {
    TempTree tree;
    gui::TfrmCRC32Calc calc(nullptr);
    calc.show();
    // The nine ASCII digits give CBF43926, the well-known CRC-32 check value; an empty file gives
    // 00000000.
    const QString digits = tree.write(u"digits.txt"_s, "123456789");
    const QString empty = tree.write(u"empty.txt"_s, QByteArray());
    ModalAnswer missing([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
    // The missing name ends the batch: the file before it is listed, the one after it is not.
    QCOMPARE(calc.AddFiles({digits, tree.path(u"missing"_s), empty}), 1);
    QVERIFY(missing.Answered());
    QVERIFY(missing.Text().contains(tree.path(u"missing"_s)));
    // Appended after the first entry, so the rows are digits, empty, digits.
    calc.AddFiles({empty, digits});
    QAbstractItemModel* model = calc.lvFiles->model();
    QCOMPARE(model->rowCount(), 3);
    // Waits until the worker reaches the last row; the earlier rows are then read without waiting,
    // which relies on rows being done in order.
    QTRY_COMPARE(model->index(2, 1).data().toString(), u"CBF43926"_s);
    QCOMPARE(model->index(0, 1).data().toString(), u"CBF43926"_s);
    QCOMPARE(model->index(1, 1).data().toString(), u"00000000"_s);
    QCOMPARE(model->index(1, 0).data().toString(), u"empty.txt"_s);
    // The last file added becomes the current row.
    QCOMPARE(calc.lvFiles->currentIndex().row(), 2);

    calc.lvFiles->selectAll();
    calc.CopySelection();
    // One line per row, each ending in a newline, with tab-separated fields: name, then checksum.
    QCOMPARE(QApplication::clipboard()->text().count(u'\n'), 3);
    QVERIFY(QApplication::clipboard()->text().startsWith(u"digits.txt\tCBF43926\t"_s));

    // Clear while a large file is read: the list empties and stays empty.
    calc.AddFile(tree.writeSized(u"large.bin"_s, 64 << 20, 'x'));
    calc.btnClearClick();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(calc.Files().Count(), 0);
    // Clear joins the reading worker before it empties the list (a new one waits for files): what
    // the old one sent is all posted by now.
    DeliverPostedEvents();
    QCOMPARE(model->rowCount(), 0);

    // Closing stops the worker; the entries stay and a new file starts a new worker.
    calc.AddFile(digits);
    calc.close();
    QVERIFY(!calc.WorkerRunning());
    QCOMPARE(model->rowCount(), 1);
    calc.show();
    calc.AddFile(empty);
    // The new worker fills row 1; row 0 kept its checksum across close and show.
    QTRY_COMPARE(model->index(1, 1).data().toString(), u"00000000"_s);
    QCOMPARE(model->index(0, 1).data().toString(), u"CBF43926"_s);
}

void SettingsFormTests::calculatorColumnsMenuAndLayout() {
    gui::TfrmCRC32Calc calc(nullptr);
    // A layout is a list of tag:width pairs in shown order, and it is kept as given.
    calc.ApplyColumnLayout(u"1:80,0:100"_s);
    QCOMPARE(calc.ColumnLayoutText(), u"1:80,0:100"_s);
    // Text that does not parse falls back to the six default columns.
    calc.ApplyColumnLayout(u"nonsense"_s);
    QCOMPARE(calc.ColumnLayoutText(), u"0:100,1:80,2:120,3:120,4:50,5:120"_s);

    // Hiding down to one column: the last cannot go.
    for (int tag = 0; tag < CRCColumnCount; ++tag)
        calc.ColumnMenuItemClick(tag);
    // Clicking each column's menu item hides the columns in turn; column 5, the last one left,
    // stays.
    QCOMPARE(calc.ColumnLayoutText(), u"5:120"_s);
    QMenu* menu = calc.BuildColumnsMenu();
    QCOMPARE(menu->actions().size(), 8);
    // Item 5 is checked and item 0 is not, matching the one shown column.
    QVERIFY(menu->actions()[5]->isChecked());
    QVERIFY(!menu->actions()[0]->isChecked());

    // Showing a column next to one wider than 200: that one gives 100 pixels.
    calc.ApplyColumnLayout(u"0:300,2:120"_s);
    calc.ColumnMenuItemClick(1);
    // Column 0 shrinks from 300 to 200, and the new column 1 takes those 100 pixels, appended at
    // the end.
    QCOMPARE(calc.ColumnLayoutText(), u"0:200,2:120,1:100"_s);
    menu->actions().last()->trigger(); // Restore Defaults
    QCOMPARE(calc.ColumnLayoutText(), u"0:100,1:80,2:120,3:120,4:50,5:120"_s);
}

// Returns a fresh test object; its private slots are the test functions that QTest runs.
std::unique_ptr<QObject> MakeSettingsFormTests() {
    return std::make_unique<SettingsFormTests>();
}

} // namespace kestrix::test

#include "settingsform_test.moc"
