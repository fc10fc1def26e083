/*
 * Loads the settings file into FSettings at start, copies its values into the window's controls,
 * and copies the controls back into FSettings before saving. SetCompareMode switches the result
 * list between compare modes and keeps one stored column layout per mode in FSettings. The file
 * filter controls are enabled only outside e-mail mode. FColCompareMode records which mode the
 * list's columns currently belong to, so the outgoing layout is stored under the right mode before
 * the new one is applied. FSourceTargetMode decides whether the two folder lists show source and
 * target folders or searched and excluded folders.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/search/windowtexts.h"
#include "core/settings/maskchooser.h"
#include "core/settings/settingsfile.h"
#include "core/settings/settingsform.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/app/sizeedit.h"
#include "gui/email/emailmode.h"
#include "gui/results/resultview.h"
#include "gui/results/rowimages.h"
#include "gui/scan/maskform.h"
#include "gui/tools/crc32calcform.h"
#include "gui/tools/settingsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

// Reading and writing the settings file, and the two modes the window is set up for.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// Read problems never stop the start. An unreadable file falls back to built-in settings with a
// warning. Unusable values fall back to their defaults and are listed together in one warning.
void TMainForm::OpenIniFile() {
    TSettingsReadContext context;
    context.CurrentLangID = LanguageManager().CurrentLanguageID();
    context.TagEngineAvailable = TagEngineAvailable();
    context.UserDataFolder = FFolders.UserDataFolder;
    QString error;
    QStringList notes;
    FSettings = LoadSettingsFile(DataFileReadPath(FFolders, QString::fromUtf16(SettingsFileName)), context,
                                 &error, &notes);
    if (!error.isEmpty()) // something else than a settings file where it belongs: say so, go on
        ShowMessage(this, QMessageBox::Warning, error + u"\n"_s + LocalText("BuiltInSettingsUsed"));
    else if (!notes.isEmpty()) // a value that cannot be used: its default is, and the user learns which
        ShowMessage(this, QMessageBox::Warning, notes.join(u'\n'));
    LanguageManager().SelectStartLanguage(FSettings.LangID);
    if (FSettings.AutoDeleteLogFiles)
        DeleteOldLogs(FSettings.LogDirectory, FSettings.DaysToKeepLogFiles);

    CRC32Calc->ApplyColumnLayout(FSettings.CRC32CalcListColumns);
    TCompareMode mode = FSettings.CompareMode;
    if (FSettings.SaveState) {
        ExcludeTypesEdit->setText(FSettings.ExcludeFileTypes);
        FileTypesEdit->setText(StoredIncludeMasks(FSettings, mode));
        SetSizeLimit(MinSizeCheck, MinSizeEdit, MinSizeBox, FSettings.MinSize);
        SetSizeLimit(MaxSizeCheck, MaxSizeEdit, MaxSizeBox, FSettings.MaxSize);
        // The opposite value makes the next call see a change, because SetMasterSelectMode returns
        // early when the mode is unchanged and only then would ApplyMasterSelectMode be skipped.
        FSourceTargetMode = !FSettings.SourceTarget; // so that the lists are always filled
        SetMasterSelectMode(FSettings.SourceTarget);
    }
    // In e-mail mode the scanner fills the folder lists.
    if (mode == TCompareMode::cmOutlook) {
        DirectoriesListBox->clear();
        ExcludeDirectoriesListBox->clear();
    }
    // Setting FColCompareMode to the new mode first means SetCompareMode sees no mode change. It
    // then keeps the list's rows and writes the loaded layout back under the same mode it reads it
    // from.
    FColCompareMode = mode;
    SetCompareMode(mode, StoredListColumns(FSettings, mode));
}

// The list's columns are stored under FColCompareMode, the mode they currently show. When the
// write fails, the error is shown and false is returned.
bool TMainForm::SaveIniFile() {
    FSettings.LangID = LanguageManager().CurrentLanguageID();
    StoredListColumns(FSettings, FColCompareMode) = AdvListView1->ColumnLayoutText();
    FSettings.CRC32CalcListColumns = CRC32Calc->ColumnLayoutText();
    FSettings.ExcludeFileTypes = ExcludeTypesEdit->text();
    FSettings.MinSize = SizeLimit(MinSizeCheck, MinSizeEdit, MinSizeBox);
    FSettings.MaxSize = SizeLimit(MaxSizeCheck, MaxSizeEdit, MaxSizeBox);
    QString error;
    if (SaveSettingsFile(DataFileWritePath(FFolders, QString::fromUtf16(SettingsFileName)), FSettings,
                         &error))
        return true;
    ShowMessage(this, QMessageBox::Warning, error);
    return false;
}

// Unit is an index into the unit combo box. A stored value outside 0 to 3 leaves the box on its
// current unit. The edit and the box are enabled only while the limit is.
void TMainForm::SetSizeLimit(QCheckBox* check, TSizeEdit* edit, QComboBox* box,
                             const TSizeLimitSetting& limit) {
    check->setChecked(limit.Enable);
    edit->setText(limit.Text);
    if (limit.Unit >= 0 && limit.Unit <= 3)
        box->setCurrentIndex(limit.Unit);
    edit->setEnabled(limit.Enable);
    box->setEnabled(limit.Enable);
}

TSizeLimitSetting TMainForm::SizeLimit(const QCheckBox* check, const TSizeEdit* edit,
                                       const QComboBox* box) const {
    return {check->isChecked(), edit->text(), box->currentIndex()};
}

// The edit is usable only when the check box is both checked and enabled, so disabling the filter
// controls in e-mail mode also locks the size edits. The unit box follows the edit.
void TMainForm::MinSizeCheckClick() {
    MinSizeEdit->setEnabled(MinSizeCheck->isChecked() && MinSizeCheck->isEnabled());
    MinSizeBox->setEnabled(MinSizeEdit->isEnabled());
}

void TMainForm::MaxSizeCheckClick() {
    MaxSizeEdit->setEnabled(MaxSizeCheck->isChecked() && MaxSizeCheck->isEnabled());
    MaxSizeBox->setEnabled(MaxSizeEdit->isEnabled());
}

// Edits the include masks, or the exclude masks when exclude is set. A cancelled dialog changes
// nothing; otherwise the choice is stored per compare mode in FSettings and shown in the edit.
void TMainForm::DefineMasksButtonClick(bool exclude) {
    const TCompareMode mode = FSettings.CompareMode;
    QLineEdit* edit = exclude ? ExcludeTypesEdit : FileTypesEdit;
    const auto chosen = MaskForm->Execute(mode, exclude, edit->text());
    if (!chosen)
        return;
    StoreMaskChoice(FSettings, mode, exclude, *chosen);
    edit->setText(*chosen);
}

// layoutText is the column layout of the mode being left. It is stored under FColCompareMode
// before that field moves on, and then the new mode's stored layout is applied. Rows are dropped
// only on a real mode change, because they were filled for the old mode's columns.
void TMainForm::SetCompareMode(TCompareMode mode, const QString& layoutText) {
    if (mode != FColCompareMode)
        AdvListView1->Model()->SetRowCount(0);
    StoredListColumns(FSettings, FColCompareMode) = layoutText;
    FColCompareMode = mode;
    StatusPanels[3]->setText(MusicModePanelText(mode));
    AdvListView1->SetCompareMode(mode, FSettings.CompareMode);
    AdvListView1->SetCompareColumns(FSettings.CompareColumns);
    AdvListView1->ApplyColumnLayout(StoredListColumns(FSettings, mode));
    const bool files = mode != TCompareMode::cmOutlook;
    for (QWidget* w :
         {static_cast<QWidget*>(IncludeLabel), static_cast<QWidget*>(FileTypesEdit),
          static_cast<QWidget*>(DefineMasksButton), static_cast<QWidget*>(ExcludeLabel),
          static_cast<QWidget*>(ExcludeTypesEdit), static_cast<QWidget*>(DefineExcludeMasksButton),
          static_cast<QWidget*>(MinSizeCheck), static_cast<QWidget*>(MaxSizeCheck)})
        w->setEnabled(files);
    // Rerun so the size edits follow the check boxes that were just enabled or disabled.
    MinSizeCheckClick();
    MaxSizeCheckClick();
    FEmailMode->FollowCompareMode(mode);
    LayoutStatusBar();
}

// FSettings is edited in place and compared with the copy taken before, so only what changed is
// pushed into the window. A dialog closed without Accepted returns before anything is applied.
void TMainForm::SettingsButtonClick() {
    const TKestrixSettings before = FSettings;
    TSettingsFormContext context;
    context.TagEngineAvailable = TagEngineAvailable();
    context.MailStoreAvailable = true;
    if (ShowSettings(FSettings, context, this, [this] { ShowCRC32Calculator(); }) != QDialog::Accepted)
        return;
    const TSettingsChanges changes = SettingsChanges(before, FSettings);
    if (changes.IncludeMasks)
        FileTypesEdit->setText(*changes.IncludeMasks);
    if (changes.MaximizeNow)
        showMaximized();
    if (FSettings.CompareMode != FColCompareMode)
        SetCompareMode(FSettings.CompareMode, AdvListView1->ColumnLayoutText());
    if (changes.MasterSelectModeChanged)
        SetMasterSelectMode(FSettings.SourceTarget);
    // Outside checksum mode, a checksum column is taken out of the layout. The layout is reapplied
    // only when removing it changed the text.
    if (FSettings.CompareMode != TCompareMode::cmCRC32) {
        const QString layout = AdvListView1->ColumnLayoutText();
        if (const QString without = LayoutWithoutChecksum(layout); without != layout)
            AdvListView1->ApplyColumnLayout(without);
    }
}

void TMainForm::ShowCRC32Calculator() {
    CRC32Calc->show();
    CRC32Calc->raise();
    CRC32Calc->activateWindow();
}

// Does nothing when the mode is unchanged, so the folder lists are not refilled needlessly.
void TMainForm::SetMasterSelectMode(bool on) {
    if (on == FSourceTargetMode)
        return;
    FSourceTargetMode = on;
    ApplyMasterSelectMode();
}

// Source/target mode reuses the two folder tabs: the first holds source folders and gets the
// master icon, the second holds target folders. Otherwise the tabs hold the searched and the
// excluded folders.
void TMainForm::ApplyMasterSelectMode() {
    const TFolderTabCaptions captions = FolderTabCaptions(FSourceTargetMode);
    AdvPageControl1->setTabText(0, captions.First);
    AdvPageControl1->setTabText(1, captions.Second);
    AdvPageControl1->setTabIcon(0, FSourceTargetMode ? MasterRowImage() : QIcon());
    AdvListView1->SetMasterSelectMode(FSourceTargetMode);
    DirectoriesListBox->SetEntries(FSourceTargetMode ? FSettings.SourceDirectories : FSettings.Directories);
    ExcludeDirectoriesListBox->SetEntries(FSourceTargetMode ? FSettings.TargetDirectories
                                                            : FSettings.ExcludeDirectories);
}

} // namespace kestrix::gui
