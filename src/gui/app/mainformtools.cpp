/*
 * Opens the help page in the browser or in the About box. Runs the start-up sequence of quick
 * tips, update check and wizard, each only when the settings ask for it. Applies the wizard's
 * answers to the main window and starts a search.
 */
#include "core/base/helppage.h"
#include "core/scan/masksets.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/mainform.h"
#include "gui/results/resultview.h"
#include "gui/tools/aboutform.h"
#include "gui/tools/quicktipsform.h"
#include "gui/tools/updatestartup.h"
#include "gui/tools/wizardform.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>

// The main window's tools: Help, About, the wizard and the welcome sequence.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

QUrl TMainForm::HelpPage() const {
    return HelpPageUrl(ProductWebSite(), FFolders.ProgramFolder);
}

void TMainForm::HelpButtonClick() {
    QDesktopServices::openUrl(HelpPage());
}

void TMainForm::AboutButtonClick() {
    ExecuteAbout(HelpPage(), this);
}

void TMainForm::WelcomeSequence() {
    if (FSettings.ShowQuickTips)
        ExecuteQuickTips(FSettings.QuickTipIndex, this);
    if (FSettings.CheckForUpdateOnStartup)
        CheckForUpdateOnStartup(this);
    if (FSettings.EnableWizard)
        RunWizard();
}

// A cancelled wizard changes nothing. Otherwise its answers replace the window's search: checksum
// compare mode, plain folder lists, the masks for the chosen file type, the chosen folders and no
// size limits. The Start button is then pressed.
void TMainForm::RunWizard() {
    TFileType type = TFileType::ftOffice;
    TSearchLocation location = TSearchLocation::soMyDocuments;
    QStringList folders;
    if (!Wizard->ExecuteWizard(type, location, folders, FSettings.EnableWizard))
        return;
    // The current column layout is stored under the mode being left before the mode changes.
    SetCompareMode(TCompareMode::cmCRC32, AdvListView1->ColumnLayoutText());
    FSettings.CompareMode = TCompareMode::cmCRC32;
    if (FSourceTargetMode)
        SetMasterSelectMode(false);
    FSettings.SourceTarget = false;
    const QString masks =
        WizardMasks(type, LoadMaskList(DataFileReadPath(FFolders, QString::fromUtf16(IncludeMasksFileName))));
    FileTypesEdit->setText(masks);
    ExcludeTypesEdit->clear();
    ExcludeDirectoriesListBox->SetEntries({});
    DirectoriesListBox->SetEntries(folders);
    SyncFolderLists();
    MinSizeCheck->setChecked(false);
    MaxSizeCheck->setChecked(false);
    StartButton->click();
}

void TMainForm::RefreshShellTree() {
    CreateShellModel();
}

} // namespace kestrix::gui
