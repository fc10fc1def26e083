/*
 * Tests the quick-tips window, the welcome sequence at start-up, the search wizard, the folder
 * picker, the custom-path browser, the about box and the F5 refresh of the folder tree. Modal
 * windows are answered by ModalAnswer or by a polling QTimer, because each test action blocks
 * until the window it opens is closed. KindFolders stands in for the wizard's folder lookup and
 * creates folders in a TempTree, so each test decides which folders exist. The tests that start a
 * search read the main form's settings, lists and state after the wizard returns.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/scan/masksets.h"
#include "core/tools/quicktips.h"
#include "gui/app/folderlistbox.h"
#include "gui/tools/aboutform.h"
#include "gui/tools/browsecustompath.h"
#include "gui/tools/quicktipsform.h"
#include "gui/tools/selectfoldersform.h"
#include "gui/tools/shadower.h"
#include "gui/tools/wizardform.h"
#include "guisupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Folders of every kind inside a test tree: which of the user's and shared ones exist is chosen
// by the test.
struct KindFolders {
    // Held by reference: the tree must outlive the wizard that uses this source.
    const TempTree& Tree;
    bool User;
    bool Shared;

    TLocationFolders operator()(TSearchLocation location) const {
        // Each search location gets its own folder names from its enum value, so location 2 uses
        // user-2 and shared-2.
        const QString kind = QString::number(static_cast<int>(location));
        const QString user = Tree.path(u"user-"_s + kind);
        const QString shared = Tree.path(u"shared-"_s + kind);
        if (User)
            Tree.mkdir(u"user-"_s + kind);
        if (Shared)
            Tree.mkdir(u"shared-"_s + kind);
        // The shared list begins with an absent-N folder that is never created, so the wizard's
        // list only matches when folders that do not exist are dropped.
        return {user, {Tree.path(u"absent-"_s + kind), shared}};
    }
};

// The tip the window shows when it opens, and the index it left.
std::pair<QString, int> ShowTips(int index) {
    QString shown;
    // The answerer reads the tip shown on opening and closes the window with Continue.
    ModalAnswer answer([&](QWidget* modal) {
        auto* tips = qobject_cast<gui::TfrmQTips*>(modal);
        shown = tips->lblText->text();
        tips->btnContinue->click();
    });
    // index is updated by ExecuteQuickTips, so the returned value is the one the window left
    // behind.
    gui::ExecuteQuickTips(index, nullptr);
    return {shown, index};
}

} // namespace

class ToolWindowsTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tipsRotateThroughTheIndex_data();
    void tipsRotateThroughTheIndex();
    void tipsStepBothWaysAndFollowTheLanguage();
    void welcomeShowsTipsThenTheWizard();
    void wizardStepsGiveTheFoldersOfEachFileType_data();
    void wizardStepsGiveTheFoldersOfEachFileType();
    void wizardWithoutFoldersOffersThePicker();
    void wizardGetStartedSearchesWithTheTypesMasks();
    void folderPickerListsAFolderOnce();
    void customPathBrowserReturnsFolderAndBox();
    void aboutShowsTheVersionInformation();
    void f5ReadsTheTreeAgainAndKeepsTheFolder();
};

// With six tips the rows expect -1 to show 0 and 0 to show 1. 5, the last, wraps to 0, and 7 steps
// to 8 and wraps to 2. A value below zero that does not step to zero, such as -5, lands on the
// last tip, 5.
void ToolWindowsTests::tipsRotateThroughTheIndex_data() {
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("shown");
    QTest::newRow("first start") << -1 << 0;
    QTest::newRow("next start") << 0 << 1;
    QTest::newRow("after the last") << 5 << 0;
    QTest::newRow("far beyond") << 7 << 2;
    QTest::newRow("far below") << -5 << 5;
}

void ToolWindowsTests::tipsRotateThroughTheIndex() {
    QFETCH(int, saved);
    QFETCH(int, shown);
    const auto [text, index] = ShowTips(saved);
    QCOMPARE(index, shown);
    QCOMPARE(text, LoadQuickTips().at(shown));
}

void ToolWindowsTests::tipsStepBothWaysAndFollowTheLanguage() {
    int index = 0;
    const QStringList tips = LoadQuickTips();
    QCOMPARE(tips.size(), 6);
    QVERIFY(!tips.join(u' ').contains(u"Windows"_s)); // the tips speak of Linux desktops
    // The form keeps a reference to index and writes every step back into it.
    gui::TfrmQTips form(tips, index, nullptr);
    // Stepping back from 0 wraps to the last tip, 5, and stepping forward from 5 wraps to 0.
    form.Step(-1);
    QCOMPARE(index, 5);
    QCOMPARE(form.lblText->text(), tips[5]);
    form.Step(1);
    QCOMPARE(index, 0);
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(index, 1);
    // Space closes the window as accepted, the same as Continue.
    QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(form.result(), int(QDialog::Accepted));

    TLanguageManager& languages = LanguageManager();
    // The language files must be registered before switching languages, or the switch fails.
    languages.RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
    QVERIFY(languages.SetCurrentLanguageID(0x0407));
    const auto [german, left] = ShowTips(-1);
    // Set back to English before the comparisons, so a failing check does not leave the later
    // tests in another language.
    languages.SetCurrentLanguageID(EnglishLangID);
    QCOMPARE(left, 0);
    QVERIFY(german.contains(u"Dateimanager"_s));
    QVERIFY(!german.contains(u"Windows"_s));
}

void ToolWindowsTests::welcomeShowsTipsThenTheWizard() {
    TestFolders folders;
    TKestrixSettings s = FreshSettings();
    s.ShowQuickTips = true;
    s.CheckForUpdateOnStartup = true;
    s.EnableWizard = true;
    folders.SaveSettings(s);
    const auto form = std::make_unique<gui::TMainForm>(gui::TMainFormOptions{folders.Folders(), {}, true});
    // One answer for every window of the sequence, as each opens while the one before returns.
    QStringList order;
    QTimer answers;
    answers.setInterval(20);
    // Each window is answered only once, recognised by its object name. The tips window is
    // accepted; the wizard has its box clicked and is left with Escape.
    QObject::connect(&answers, &QTimer::timeout, &answers, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || order.contains(modal->objectName()))
            return;
        order << modal->objectName();
        if (auto* wizard = qobject_cast<gui::TfrmWizard*>(modal)) {
            // Unticking "Do not show" on the way out keeps the wizard at start-up off.
            wizard->chkDontShow->click();
            QTest::keyClick(wizard, Qt::Key_Escape);
        } else {
            static_cast<QDialog*>(modal)->accept();
        }
    });
    answers.start();
    form->show();
    // The tips come before the wizard, and the wizard's box click turns the wizard off in the
    // saved settings.
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{u"frmQTips"_s, u"frmWizard"_s}));
    QCOMPARE(form->Settings().QuickTipIndex, 0);
    QVERIFY(!form->Settings().EnableWizard);
    QVERIFY(form->RunningSearch() == nullptr); // Escape starts nothing
}

// type picks the file-type button and ownLocation the location button that uses that type's own
// folders; buttons lists the location buttons expected to be visible, in order.
void ToolWindowsTests::wizardStepsGiveTheFoldersOfEachFileType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("ownLocation");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("office") << 0 << 0 << QStringList{u"btnMyDocuments"_s, u"btnSpecify"_s};
    QTest::newRow("video") << 1 << 1 << QStringList{u"btnMyDocuments"_s, u"btnMyVideos"_s, u"btnSpecify"_s};
    QTest::newRow("music") << 2 << 2 << QStringList{u"btnMyDocuments"_s, u"btnMyMusic"_s, u"btnSpecify"_s};
    QTest::newRow("photo") << 3 << 3 << QStringList{u"btnMyDocuments"_s, u"btnMyPictures"_s, u"btnSpecify"_s};
}

void ToolWindowsTests::wizardStepsGiveTheFoldersOfEachFileType() {
    QFETCH(int, type);
    QFETCH(int, ownLocation);
    QFETCH(QStringList, buttons);
    TestFolders folders;
    TempTree tree;
    gui::TfrmWizard wizard(folders.Folders(), nullptr);
    // Both the user's and the shared folder exist for every location.
    wizard.FolderSource = KindFolders{tree, true, true};
    wizard.show();
    QCOMPARE(wizard.WizardStep(), TWizardStep::wsFileTypes);
    QVERIFY(wizard.chkDontShow->isVisibleTo(&wizard));
    wizard.FileTypeButtons[static_cast<std::size_t>(type)]->click();
    QCOMPARE(wizard.WizardStep(), TWizardStep::wsFileLocations);
    QStringList shown;
    for (QToolButton* b : wizard.LocationButtons)
        if (b->isVisibleTo(&wizard))
            shown << b->objectName();
    QCOMPARE(shown, buttons);
    QVERIFY(wizard.imgBack->isVisibleTo(&wizard));

    // Picking the location fills the list with the user folder and then the shared one, each with
    // a trailing slash; the absent folder is left out.
    wizard.LocationButtons[static_cast<std::size_t>(ownLocation)]->click();
    QCOMPARE(wizard.WizardStep(), TWizardStep::wsReady);
    const QString kind = QString::number(ownLocation);
    QCOMPARE(wizard.FolderList(),
             (QStringList{tree.path(u"user-"_s + kind) + u'/', tree.path(u"shared-"_s + kind) + u'/'}));
    QVERIFY(wizard.lblSearchingInValue->text().contains(wizard.LocationButtons[ownLocation]->text()));
    QVERIFY(wizard.lblSearchingForValue->text().contains(wizard.FileTypeButtons[type]->text()));
    // Without a compositor (as offscreen) the window is shaped: the frame and the L of the shadow.
    QVERIFY(!wizard.Shadower->Composited());
    const QRect frame = wizard.findChild<QWidget*>(u"WizardFrame"_s)->geometry();
    const QPoint rightStrip(frame.right() + 4, frame.center().y());
    const QPoint bottomStrip(frame.center().x(), frame.bottom() + 4);
    const QPoint topRight(frame.right() + 4, frame.top() + 2);
    QVERIFY(wizard.mask().contains(rightStrip) && wizard.mask().contains(bottomStrip));
    QVERIFY(!wizard.mask().contains(topRight));
    wizard.reject();
    // Rejecting the window turns the shadow off and drops the shadow strips from the mask.
    QVERIFY(!wizard.Shadower->Enabled()); // the shadow goes with the window
    QVERIFY(!wizard.mask().contains(rightStrip) && !wizard.mask().contains(bottomStrip));
}

void ToolWindowsTests::wizardWithoutFoldersOffersThePicker() {
    TestFolders folders;
    TempTree tree;
    gui::TfrmWizard wizard(folders.Folders(), nullptr);
    wizard.show();
    // Only the shared music folder exists: it alone is taken.
    wizard.FolderSource = KindFolders{tree, false, true};
    wizard.FileTypeButtons[2]->click();
    wizard.LocationButtons[2]->click();
    QCOMPARE(wizard.FolderList(), QStringList{tree.path(u"shared-2/"_s)});
    QCOMPARE(wizard.WizardStep(), TWizardStep::wsReady);

    // Neither video folder: the warning, and Cancel stays on step 2.
    wizard.SetWizardStep(TWizardStep::wsFileTypes);
    TempTree empty;
    wizard.FolderSource = KindFolders{empty, false, false};
    wizard.FileTypeButtons[1]->click();
    // With neither music nor video folder present, clicking the location shows the
    // FolderWasNotFound box. Cancel leaves the wizard on the location step.
    ModalAnswer cancel([](QWidget* box) { ClickButton(box, QMessageBox::Cancel); });
    wizard.LocationButtons[1]->click();
    QVERIFY(cancel.Answered());
    QCOMPARE(cancel.Text(), LocalText("FolderWasNotFound"));
    QCOMPARE(wizard.WizardStep(), TWizardStep::wsFileLocations);

    // OK opens the picker; a folder chosen there makes the wizard ready.
    const QString picked = tree.mkdir(u"picked"_s);
    // Cancel was used above, so OK is pressed here and the wizard opens the picker as the box
    // returns; the timer answers whichever of the two is on top.
    QTimer answers; // the box, then the picker that opens as the box returns
    answers.setInterval(20);
    QObject::connect(&answers, &QTimer::timeout, &answers, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto* picker = qobject_cast<gui::TfrmSelectFolders*>(modal)) {
            picker->AddFolder(picked);
            picker->OKButton->click();
        } else if (qobject_cast<QMessageBox*>(modal) != nullptr) {
            ClickButton(modal, QMessageBox::Ok);
        }
    });
    answers.start();
    wizard.LocationButtons[1]->click();
    QTRY_COMPARE(wizard.WizardStep(), TWizardStep::wsReady);
    // A folder from the picker becomes the only entry, and the label names the selected folders
    // rather than a location button.
    QCOMPARE(wizard.FolderList(), QStringList{picked + u'/'});
    QVERIFY(wizard.lblSearchingInValue->text().contains(LocalText("SelectedFolders")));
    wizard.reject();
}

void ToolWindowsTests::wizardGetStartedSearchesWithTheTypesMasks() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    // Three files with the same contents; only the two with a music extension may end up as
    // duplicates.
    tree.write(u"user-2/song.mp3"_s, "same tune");
    tree.write(u"user-2/copy.MP3"_s, "same tune");
    tree.write(u"user-2/note.txt"_s, "same tune");
    const auto form = MakeForm(folders);
    // Excluded folders and types are filled in first to show that starting from the wizard clears
    // them.
    form->ExcludeDirectoriesListBox->SetEntries({tree.mkdir(u"elsewhere"_s) + u'/'});
    form->ExcludeTypesEdit->setText(u"*.BAK"_s);
    form->Wizard->FolderSource = KindFolders{tree, true, false};
    form->show();
    ModalAnswer answer([](QWidget* modal) {
        auto* wizard = qobject_cast<gui::TfrmWizard*>(modal);
        wizard->FileTypeButtons[2]->click();
        wizard->LocationButtons[2]->click();
        wizard->btnGetStarted->click();
    });
    // The wizard is modal, so this click returns only after the answerer has pressed Get Started.
    form->btnWizard->click();
    QVERIFY(answer.Answered());
    const QString musicMasks = MaskOfLine(DefaultMaskLines().filter(u"Music Files"_s).front());
    QCOMPARE(form->FileTypesEdit->text(), musicMasks);
    QCOMPARE(form->ExcludeTypesEdit->text(), QString());
    QCOMPARE(form->DirectoriesListBox->Entries(), QStringList{tree.path(u"user-2/"_s)});
    QCOMPARE(form->ExcludeDirectoriesListBox->Entries(), QStringList());
    // Starting from the wizard compares file contents by CRC32.
    QCOMPARE(form->ColCompareMode(), TCompareMode::cmCRC32);
    // The search runs in the background; the summary window appears when it ends, and clicking its
    // button closes it.
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    QCOMPARE(form->State().DupFiles.size(), std::size_t{2}); // the two MP3 files, not the text file
    form->SummaryForm()->Button()->click();
}

void ToolWindowsTests::folderPickerListsAFolderOnce() {
    TempTree tree;
    const QString a = tree.mkdir(u"a"_s);
    const QString upper = tree.mkdir(u"A"_s);
    gui::TfrmSelectFolders picker(nullptr);
    // OK stays disabled while the list is empty.
    QVERIFY(!picker.OKButton->isEnabled());
    picker.AddFolder(a);
    picker.AddFolder(upper);
    picker.AddFolder(a);
    // A second add of the same folder and a folder that does not exist are both ignored; names
    // that differ only in case count as two folders.
    picker.AddFolder(tree.path(u"missing"_s));
    QCOMPARE(picker.Folders(), (QStringList{a + u'/', upper + u'/'})); // names differ by case on Linux
    QCOMPARE(picker.lbSelected->currentRow(), 0);
    QVERIFY(picker.OKButton->isEnabled());
    // Each click removes the current entry, so two clicks empty the list and disable OK again.
    picker.RemoveButtonClick();
    picker.RemoveButtonClick();
    QVERIFY(!picker.OKButton->isEnabled());
}

void ToolWindowsTests::customPathBrowserReturnsFolderAndBox() {
    TempTree tree;
    const QString folder = tree.mkdir(u"chosen"_s);
    struct Case {
        bool Accept;
        bool Result;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // The box is ticked in both cases to show that its state is returned even when the
            // dialog is cancelled.
            dialog->findChild<QCheckBox*>(QString::fromLatin1(gui::BrowseCustomPathCheckName))
                ->setChecked(true);
            if (c.Accept) {
                dialog->setDirectory(folder);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        QString path = tree.path();
        bool checked = false;
        QCOMPARE(
            gui::BrowseCustomPath(nullptr, u"Select custom path"_s, u"Include subfolders"_s, path, checked),
            c.Result);
        QVERIFY(checked); // the box's last state, whichever way the dialog closed
        // The path changes only on acceptance, and then it ends with a slash; on cancel it keeps
        // its old value.
        QCOMPARE(path, c.Accept ? folder + u'/' : tree.path());
    }
}

void ToolWindowsTests::aboutShowsTheVersionInformation() {
    // The help label must show the name of the document the given address points to, and must not
    // be hidden.
    gui::TAboutForm about(QUrl(u"file:///usr/share/doc/kestrix/README.html"_s), nullptr);
    QCOMPARE(about.lblProductName->text(), u"Kestrix"_s);
    QVERIFY(about.lblVersion->text().startsWith(u"Version: 0."_s));
    QVERIFY(about.lblCopyright->text().contains(u"Copyright"_s));
    QVERIFY(about.lblNeedHelp->text().contains(u"README.html"_s));
    QVERIFY(!about.lblNeedHelp->isHidden());
}

void ToolWindowsTests::f5ReadsTheTreeAgainAndKeepsTheFolder() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    const QString folder = tree.mkdir(u"shown"_s);
    const auto form = MakeForm(folders);
    form->show();
    // The model loads folders in the background, so the test waits until it knows the folder
    // before selecting it.
    QTRY_VERIFY(form->ShellModel->index(folder).isValid());
    form->ShellTreeView1->setCurrentIndex(form->ShellModel->index(folder));
    QFileSystemModel* before = form->ShellModel;
    QTest::keyClick(form->ShellTreeView1, Qt::Key_F5);
    // F5 replaces the model with a new one instead of reloading it. The selection is restored once
    // the new model has read the folder again, which also happens in the background.
    QVERIFY(form->ShellModel != before);
    QTRY_COMPARE(form->ShellModel->filePath(form->ShellTreeView1->currentIndex()), folder);
}

std::unique_ptr<QObject> MakeToolWindowsTests() {
    return std::make_unique<ToolWindowsTests>();
}

} // namespace kestrix::test

#include "toolwindows_test.moc"
