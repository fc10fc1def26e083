/*
 * Checks dialogs one at a time: the message box with a do-not-show-again check box, the include
 * and exclude mask pickers, the single-mask editor and the search summary. Mask tests reach the
 * picker either directly through the main form's MaskForm after Prepare, or through
 * DefineMasksButtonClick with a ModalAnswer callback that ticks rows and clicks OK. RowOf, Ticked
 * and Tick address checklist rows by the start of their text, so the tests don't depend on row
 * order.
 */
#include "core/scan/masksets.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/scan/editmaskform.h"
#include "gui/scan/maskform.h"
#include "gui/scan/summaryform.h"
#include "guisupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Returns the first row whose text starts with the given prefix, or -1 when none does.
int RowOf(const gui::TMaskForm& form, const QString& startOfLine) {
    for (int i = 0; i < form.TntCheckListBox1->count(); ++i)
        if (form.TntCheckListBox1->item(i)->text().startsWith(startOfLine))
            return i;
    return -1;
}

bool Ticked(const gui::TMaskForm& form, int row) {
    return form.TntCheckListBox1->item(row)->checkState() == Qt::Checked;
}

void Tick(gui::TMaskForm& form, int row) {
    form.TntCheckListBox1->item(row)->setCheckState(Qt::Checked);
}

} // namespace

class DialogTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageDlgCheckHandsBackTheBoxWhicheverButtonCloses_data();
    void messageDlgCheckHandsBackTheBoxWhicheverButtonCloses();
    void maskDialogTicksFromTheTextAndStoresTheChoice();
    void excludeMaskDialogMayEmptyTheText();
    void editMaskDialogRefusesForbiddenCharacters();
    void summaryClosesOnSpaceAndShowsNoResultsPlainly();
};

// A close value of 0 means Escape. The Escape row starts ticked and unticks the box, expecting
// Cancel while still handing back the new state.
void DialogTests::messageDlgCheckHandsBackTheBoxWhicheverButtonCloses_data() {
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("close"); // a standard button, or 0 for the Escape key
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << false << true << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("Cancel") << false << true << int(QMessageBox::Cancel) << int(QMessageBox::Cancel);
    QTest::newRow("Escape") << true << false << 0 << int(QMessageBox::Cancel);
}

void DialogTests::messageDlgCheckHandsBackTheBoxWhicheverButtonCloses() {
    QFETCH(bool, initial);
    QFETCH(bool, tick);
    QFETCH(int, close);
    QFETCH(int, result);
    // Starts opposite to initial, so the comparison below proves that the callback ran and read
    // the box.
    bool shownState = !initial;
    ModalAnswer answer([&](QWidget* box) {
        auto* check = box->findChild<QCheckBox*>();
        shownState = check->isChecked();
        QCOMPARE(check->text(), u"Do not show this message again"_s);
        check->setChecked(tick);
        if (close == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            ClickButton(box, close);
    });
    bool checked = initial;
    // checked is passed by reference. It sets the box's starting state and receives its final
    // state, whichever way the dialog closes.
    const auto button = gui::MessageDlgCheck(nullptr, u"Full Scan Information\r\n\r\nPress OK."_s,
                                             u"Do not show this message again"_s, checked,
                                             QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(shownState, initial);
    QCOMPARE(int(button), result);
    QCOMPARE(checked, tick);
    // The \r\n pairs in the message arrive in the box as plain \n.
    QCOMPARE(answer.Text(), u"Full Scan Information\n\nPress OK."_s);
}

void DialogTests::maskDialogTicksFromTheTextAndStoresTheChoice() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    gui::TMaskForm& masks = *form->MaskForm;

    masks.Prepare(TCompareMode::cmCRC32, false, u"*.PDF|*.TXT;*.RTF"_s);
    QCOMPARE(masks.windowTitle(), u"Select INCLUDE file masks"_s);
    const int pdf = RowOf(masks, u"Adobe Acrobat Files"_s);
    const int text = RowOf(masks, u"Text Files"_s);
    const int any = RowOf(masks, u"Any File"_s);
    QVERIFY(pdf >= 0 && text >= 0 && any >= 0);
    QVERIFY(Ticked(masks, pdf) && Ticked(masks, text) && !Ticked(masks, any));
    QVERIFY(masks.OKButton->isEnabled());
    QVERIFY(!masks.EditMaskButton->isEnabled()); // no line selected

    // Ticking Any File clears the other ticks, as the next check confirms.
    Tick(masks, any);
    QVERIFY(!Ticked(masks, pdf) && !Ticked(masks, text));
    masks.TntCheckListBox1->item(any)->setCheckState(Qt::Unchecked);
    QVERIFY(!masks.OKButton->isEnabled()); // the include list needs a tick

    // Through the window: the chosen text lands in the edit and in the stored include masks.
    ModalAnswer choose([](QWidget* dialog) {
        auto& m = static_cast<gui::TMaskForm&>(*dialog);
        m.TntCheckListBox1->setCurrentRow(RowOf(m, u"Photo Images"_s));
        QVERIFY(m.DeleteMaskButton->isEnabled());
        Tick(m, RowOf(m, u"Web Files"_s));
        Tick(m, RowOf(m, u"Adobe"_s));
        m.OKButton->click();
    });
    form->DefineMasksButtonClick(false);
    QVERIFY(choose.Answered());
    // The ticked lines' masks are joined with '|' between lines and ';' within a line: *.PDF from
    // the Adobe line, then the web masks. Photo Images is only the current row, not ticked, so it
    // adds nothing.
    QCOMPARE(form->FileTypesEdit->text(), u"*.PDF|*.ASP;*.CSS;*.HTML;*.HTM;*.PHP;*.XHTML;*.JS"_s);
    QCOMPARE(form->Settings().FileTypes, form->FileTypesEdit->text());
    QVERIFY(QFileInfo::exists(folders.Folders().UserDataFolder + QString::fromUtf16(IncludeMasksFileName)));

    // Music-tags mode loads the fixed music list, so adding masks and restoring defaults are
    // disabled.
    masks.Prepare(TCompareMode::cmMusicTags, false, u"*.MP3"_s);
    QCOMPARE(masks.TntCheckListBox1->count(), MusicMaskLines().size());
    QVERIFY(!masks.AddMaskButton->isEnabled() && !masks.btnRestoreDefaults->isEnabled());
    QVERIFY(Ticked(masks, RowOf(masks, u"MPEG Audio Layer III"_s)));
}

void DialogTests::excludeMaskDialogMayEmptyTheText() {
    TestFolders folders;
    TKestrixSettings s = FreshSettings();
    s.ExcludeFileTypes = u"*.PDF"_s;
    folders.SaveSettings(s);
    const auto form = MakeForm(folders);
    ModalAnswer clear([](QWidget* dialog) {
        auto& m = static_cast<gui::TMaskForm&>(*dialog);
        QCOMPARE(m.windowTitle(), u"Select EXCLUDE file masks"_s);
        // The exclude list has no Any File line.
        QCOMPARE(RowOf(m, u"Any File"_s), -1);
        m.TntCheckListBox1->item(RowOf(m, u"Adobe"_s))->setCheckState(Qt::Unchecked);
        QVERIFY(m.OKButton->isEnabled());
        m.OKButton->click();
    });
    form->DefineMasksButtonClick(true);
    QVERIFY(clear.Answered());
    // Unticking the only ticked line leaves an empty exclude text, which, unlike the include list,
    // OK accepts.
    QCOMPARE(form->ExcludeTypesEdit->text(), QString());
}

void DialogTests::editMaskDialogRefusesForbiddenCharacters() {
    gui::TEditMaskForm edit(QString(), TEditMaskMode::mskAdd, nullptr);
    QCOMPARE(edit.windowTitle(), u"Add File Mask"_s);
    QCOMPARE(edit.OKButton->text(), u"Add"_s);
    // OK stays disabled while the mask is empty or only blanks.
    QVERIFY(!edit.OKButton->isEnabled());
    edit.MaskEdit->setText(u"   "_s);
    QVERIFY(!edit.OKButton->isEnabled());
    // The '|' in the mask is refused with an error box. The '|' in the description is turned into
    // '_', as Line() shows further down.
    edit.MaskEdit->setText(u"*.a|b"_s);
    edit.DescriptionEdit->setText(u"Mine | yours"_s);
    edit.show();
    {
        ModalAnswer error([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
        edit.OKButton->click();
        QVERIFY(error.Answered());
        QVERIFY(error.Text().startsWith(u"Please remove following symbols from the mask:"_s));
    }
    QVERIFY(edit.isVisible());
    // Still 0, since nothing has accepted the dialog after the refusal.
    QCOMPARE(edit.result(), 0);
    edit.MaskEdit->setText(u" *.ab "_s);
    edit.OKButton->click();
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    // Line() gives "description | mask", with the mask trimmed and the description's '|' replaced
    // by '_'.
    QCOMPARE(edit.Line(), u"Mine _ yours | *.ab"_s);

    // Edit mode splits an existing line at " | " into description and mask.
    const gui::TEditMaskForm existing(u"Text Files | *.TXT;*.RTF"_s, TEditMaskMode::mskEdit, nullptr);
    QCOMPARE(existing.windowTitle(), u"Edit File Mask"_s);
    QCOMPARE(existing.OKButton->text(), u"Save"_s);
    QCOMPARE(existing.MaskEdit->text(), u"*.TXT;*.RTF"_s);
    QCOMPARE(existing.DescriptionEdit->text(), u"Text Files"_s);
}

void DialogTests::summaryClosesOnSpaceAndShowsNoResultsPlainly() {
    const TSearchSummary empty = BuildSearchSummary(u"12"_s, 0, 0, 0, 0);
    auto* summary = new gui::TSummaryForm(empty, nullptr);
    QPointer<gui::TSummaryForm> alive(summary);
    // open() shows the summary without blocking, so the test can go on to send keys.
    summary->open();
    QVERIFY(QTest::qWaitForWindowExposed(summary));
    QCOMPARE(summary->PictureIndex(), 0);
    QCOMPARE(summary->Button()->text(), u"OK"_s);
    QVERIFY(summary->windowFlags() & Qt::FramelessWindowHint);
    QTest::keyClick(summary, Qt::Key_Space);
    // The summary frees itself when closed, which turns the QPointer null.
    QTRY_VERIFY(alive.isNull()); // closed and freed

    // A search stopped during the comparison: its partial numbers are shown as such, with the
    // neutral picture instead of a level, and nothing urges the user to fix them.
    const TSearchSummary stopped = BuildSearchSummary(u"9,000"_s, 12, 4, 8388, 1048576, true);
    const gui::TSummaryForm partial(stopped, nullptr);
    QCOMPARE(partial.Headline(), u"<b>Search interrupted.</b>"_s);
    QVERIFY(partial.Body().contains(u"<b>8,388</b> are duplicates"_s));
    QCOMPARE(partial.PictureIndex(), SummaryInterruptedPicture);
    QCOMPARE(partial.Button()->text(), u"OK"_s);
    const QImage neutral = gui::SummaryPicture(SummaryInterruptedPicture, 96).toImage();
    QVERIFY(neutral != gui::SummaryPicture(0, 96).toImage());
    for (const QPoint at : {QPoint(39, 48), QPoint(56, 48)}) { // the two bars of the pause sign
        const QColor pixel = neutral.pixelColor(at);
        // Each pause bar must be a visible grey, with equal red, green and blue, rather than a
        // level colour.
        QVERIFY(pixel.alpha() > 0 && pixel.red() == pixel.green() && pixel.green() == pixel.blue());
    }
}

std::unique_ptr<QObject> MakeDialogTests() {
    return std::make_unique<DialogTests>();
}

} // namespace kestrix::test

#include "dialogs_test.moc"
