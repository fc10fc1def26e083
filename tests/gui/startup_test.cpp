/*
 * Builds the main window over a saved settings file and checks what it shows at start-up: folder
 * lists, file types, size limits, result columns and status panels. It also covers the master
 * select lists, folders passed as arguments, saving on close, live language switching and which
 * buttons are enabled. Each test writes settings through TestFolders, builds the form with
 * MakeForm and reads widgets by object name with Child.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "gui/actions/fileactions.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/sizeedit.h"
#include "gui/results/resultview.h"
#include "gui/scan/maskform.h"
#include "guisupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

class StartUpTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheSettingsFile();
    void readsTheListsOfMasterSelectMode();
    void commandLineFoldersReplaceTheIncludeList();
    void savesAtAConfirmedClose();
    void followsALanguageChangeAtOnce();
    void laterFeaturesAreDisabledNotSilent();
};

void StartUpTests::readsTheSettingsFile() {
    TestFolders folders;
    const TempTree& tree = folders.Tree();
    TKestrixSettings s = FreshSettings();
    s.Directories = {tree.mkdir(u"a"_s) + u'/', tree.mkdir(u"c"_s) + u'/'};
    s.ExcludeDirectories = {tree.mkdir(u"b"_s) + u'/'};
    s.FileTypes = u"*.TXT;*.RTF"_s;
    s.ExcludeFileTypes = u"*.BAK"_s;
    // Enabled, value 1.5, unit index 1, which the unit box shows as KB; the maximum is off, with
    // unit index 3 shown as GB.
    s.MinSize = {true, u"1.5"_s, 1};
    s.MaxSize = {false, u"7"_s, 3};
    // Tag 3 at width 120 is shown first, then tag 0 at width 90.
    s.ListColumns = u"3:120,0:90"_s;
    folders.SaveSettings(s);

    const auto form = MakeForm(folders);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), s.Directories);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->Entries(), s.ExcludeDirectories);
    QCOMPARE(Child<QLineEdit>(*form, "FileTypesEdit")->text(), u"*.TXT;*.RTF"_s);
    QCOMPARE(Child<QLineEdit>(*form, "ExcludeTypesEdit")->text(), u"*.BAK"_s);
    QVERIFY(Child<QCheckBox>(*form, "MinSizeCheck")->isChecked());
    QCOMPARE(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->text(), u"1.5"_s);
    QVERIFY(Child<gui::TSizeEdit>(*form, "MinSizeEdit")->isEnabled());
    QCOMPARE(Child<QComboBox>(*form, "MinSizeBox")->currentText(), u"KB"_s);
    QVERIFY(!Child<QCheckBox>(*form, "MaxSizeCheck")->isChecked());
    QVERIFY(!Child<gui::TSizeEdit>(*form, "MaxSizeEdit")->isEnabled());
    QCOMPARE(Child<QComboBox>(*form, "MaxSizeBox")->currentText(), u"GB"_s);

    // The view keeps the saved order: file size first, then file name.
    const TColumnLayout columns = Child<gui::TResultView>(*form, "AdvListView1")->ShownColumns();
    QCOMPARE(columns.size(), std::size_t{2});
    QCOMPARE(columns[0].Tag, TKSXColumn::ecFileSize);
    QCOMPARE(columns[0].Width, 120);
    QCOMPARE(columns[1].Tag, TKSXColumn::ecFileName);
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->Model()->CheckColumn(),
             0); // the check box stays with the file name

    QCOMPARE(form->StatusPanelText(2), u" Status: Waiting"_s);
    QCOMPARE(form->StatusPanelText(3), u" Music Tag Mode: OFF  "_s);
    QVERIFY(form->StatusPanelText(0).startsWith(u" Version: "_s));
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(0), u"  Include to Scan  "_s);
}

void StartUpTests::readsTheListsOfMasterSelectMode() {
    TestFolders folders;
    TKestrixSettings s = FreshSettings();
    // Master select mode makes the two list boxes show the source and target lists instead of the
    // include and exclude lists.
    s.SourceTarget = true;
    s.Directories = {folders.Tree().mkdir(u"plain"_s) + u'/'};
    s.SourceDirectories = {folders.Tree().mkdir(u"masters"_s) + u'/'};
    s.TargetDirectories = {folders.Tree().mkdir(u"range"_s) + u'/'};
    folders.SaveSettings(s);

    const auto form = MakeForm(folders);
    QVERIFY(form->SourceTargetMode());
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(0), u"  Master  "_s);
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(1), u"  Search Range  "_s);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), s.SourceDirectories);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "ExcludeDirectoriesListBox")->Entries(), s.TargetDirectories);

    // Leaving the mode brings back the plain include list and the usual tab caption.
    form->SetMasterSelectMode(false);
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(0), u"  Include to Scan  "_s);
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), s.Directories);
}

void StartUpTests::commandLineFoldersReplaceTheIncludeList() {
    TestFolders folders;
    const TempTree& tree = folders.Tree();
    TKestrixSettings s = FreshSettings();
    s.Directories = {tree.mkdir(u"saved"_s) + u'/'};
    folders.SaveSettings(s);
    const QString first = tree.mkdir(u"first"_s);
    const QString second = tree.mkdir(u"second"_s);
    const QString file = tree.write(u"first/file.txt"_s, "x");

    // The arguments are a folder, a file, a missing path and another folder.
    const auto form = MakeForm(folders, {second, file, tree.path(u"missing"_s), first});
    // Only the two folders replace the saved list, with trailing slashes, and first is listed
    // before second although second came first.
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(),
             (QStringList{first + u'/', second + u'/'}));
    // The file and the missing path are each reported, in argument order.
    QCOMPARE(form->StatusPanelText(2), u" Folder \"%1\" does not exist. Folder \"%2\" does not exist."_s.arg(
                                           file, tree.path(u"missing"_s))); // passed over, not in silence

    // With no folder among the arguments, the saved list stays.
    const auto unchanged = MakeForm(folders, {file});
    QCOMPARE(Child<gui::TFolderListBox>(*unchanged, "DirectoriesListBox")->Entries(),
             s.Directories); // no folder among the arguments
}

void StartUpTests::savesAtAConfirmedClose() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const QString typed = folders.Tree().mkdir(u"typed"_s);
    {
        const auto form = MakeForm(folders);
        // Typing a path and running the key handler adds the folder to the include list.
        Child<QLineEdit>(*form, "edtFolder")->setText(typed);
        form->edtFolderKeyDown();
        Child<QCheckBox>(*form, "MaxSizeCheck")->setChecked(true);
        Child<gui::TSizeEdit>(*form, "MaxSizeEdit")->setText(u"2.5"_s);
        // Unit index 2 is saved as unit 2.
        Child<QComboBox>(*form, "MaxSizeBox")->setCurrentIndex(2);
        // The confirmed close writes the file; the block then ends the form before the file is
        // read back.
        QVERIFY(form->close());
    }
    const TKestrixSettings saved = folders.LoadSettings();
    QCOMPARE(saved.Directories, QStringList{typed + u'/'});
    QCOMPARE(saved.MaxSize, (TSizeLimitSetting{true, u"2.5"_s, 2}));
    // The column layout is saved even though the test never touched it.
    QVERIFY(!saved.ListColumns.isEmpty());
}

void StartUpTests::followsALanguageChangeAtOnce() {
    TLanguageManager& languages = LanguageManager();
    languages.RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
    // Language 0x0407 must be among the registered files, or the checks below prove nothing.
    QVERIFY(languages.IsRegistered(0x0407));
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);

    // Switching the language retranslates the open window at once: tabs, buttons, status, headers,
    // the HTML label and the embedded mask form.
    languages.SetCurrentLanguageID(0x0407);
    const QString german = LocalText("IncludeToScan");
    QVERIFY(german != u"Include to Scan"_s);
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(0), u"  "_s + german + u"  "_s);
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), LocalText("Start"));
    QCOMPARE(form->StatusPanelText(2), u" "_s + LocalText("StatusWaiting"));
    QCOMPARE(
        Child<gui::TResultView>(*form, "AdvListView1")->model()->headerData(0, Qt::Horizontal).toString(),
        LocalText("ColFileName"));
    // The label holds HTML, so the expected text is compared in escaped form.
    QVERIFY(Child<QLabel>(*form, "HTMLabel1")->text().contains(LocalText("SelectFoldersOr").toHtmlEscaped()));
    QCOMPARE(Child<QPushButton>(*form, "AddDirButton")->text(),
             u"Hinzufügen"_s); // a window property of the language file
    QCOMPARE(Child<gui::TMaskForm>(*form, "MaskForm")->OKButton->text(), u"OK"_s);
    QCOMPARE(Child<gui::TMaskForm>(*form, "MaskForm")->AddMaskButton->text(), u"Maske hinzufügen"_s);

    // Switching back restores the English captions, including the one set from the window
    // property.
    languages.SetCurrentLanguageID(EnglishLangID);
    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->tabText(0), u"  Include to Scan  "_s);
    QCOMPARE(
        Child<gui::TResultView>(*form, "AdvListView1")->model()->headerData(0, Qt::Horizontal).toString(),
        u"File Name"_s);
    QCOMPARE(Child<QPushButton>(*form, "AddDirButton")->text(), u"Add"_s);
}

void StartUpTests::laterFeaturesAreDisabledNotSilent() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    // The undo button's state is settled asynchronously, so the test waits for it first.
    QTRY_VERIFY(form->FileActions()->UndoButtonUpToDate());
    QVERIFY(
        !Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled()); // an empty journal: nothing to undo
    // While a scan runs, Delete is disabled; PrepareToStop enables the action buttons again.
    form->PrepareToStart();
    QVERIFY(!Child<QPushButton>(*form, "DeleteSelectedButton")->isEnabled());
    form->PrepareToStop();
    for (QPushButton* b :
         {Child<QPushButton>(*form, "RenameSelectedButton"), Child<QPushButton>(*form, "MoveSelectedButton"),
          Child<QPushButton>(*form, "DeleteSelectedButton"), Child<QPushButton>(*form, "DeselectAllButton")})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    // These general buttons are enabled after the stop as well.
    for (QPushButton* b :
         {Child<QPushButton>(*form, "SettingsButton"), Child<QPushButton>(*form, "AboutButton"),
          Child<QPushButton>(*form, "btnWizard"), Child<QPushButton>(*form, "UpdateButton")})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
}

// Returns a fresh test object; its private slots are the test functions that QTest runs.
std::unique_ptr<QObject> MakeStartUpTests() {
    return std::make_unique<StartUpTests>();
}

} // namespace kestrix::test

#include "startup_test.moc"
