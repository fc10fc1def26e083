#pragma once

#include "core/base/datafolders.h"
#include "core/tools/wizard.h"
#include "gui/app/languagecontroller.h"

#include <array>
#include <functional>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kestrix::gui {

class TShadower;

// The scan wizard: file type, then where to look, then Get Started. It lives as long as the
// main window and keeps its last choices; every showing starts at the first step.
class TfrmWizard : public QDialog {
    Q_OBJECT

public:
    TfrmWizard(const TDataFolders& folders, QWidget* parent);

    // Shows the wizard modally; true with the choice when it ends with Get Started. The box
    // "Do not show wizard at startup" shows the opposite of `enableWizard` and writes it at once.
    bool ExecuteWizard(TFileType& fileType, TSearchLocation& location, QStringList& folderList,
                       bool& enableWizard);

    TWizardStep WizardStep() const { return FWizardStep; }
    void SetWizardStep(TWizardStep step);
    void FileTypeButtonClick(TFileType type);
    void LocationButtonClick(TSearchLocation location);
    void SearchingForClick();
    void SearchingInClick();
    QStringList FolderList() const { return FFolderList; }

    // Where the folders of a location are looked up; the XDG user folders unless a test says else.
    std::function<TLocationFolders(TSearchLocation)> FolderSource = LocationFolders;

    QLabel* lblStep;
    std::array<QToolButton*, 4> FileTypeButtons{};
    std::array<QToolButton*, 5> LocationButtons{};
    QLabel* lblSearchingFor;
    QLabel* lblSearchingForValue;
    QLabel* lblSearchingIn;
    QLabel* lblSearchingInValue;
    QPushButton* btnGetStarted;
    QToolButton* imgBack;
    QLabel* lblBack;
    QToolButton* imgClose;
    QCheckBox* chkDontShow;
    TShadower* Shadower;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool PickFolders();
    void LayoutButtons(const std::vector<QToolButton*>& buttons);
    void RegisterTexts();

    TDataFolders FDataFolders;
    QStringList FFolderList;
    TFileType FFileType = TFileType::ftOffice;
    TSearchLocation FSearchLocation = TSearchLocation::soMyDocuments;
    TWizardStep FWizardStep = TWizardStep::wsFileTypes;
    bool* FEnableWizard = nullptr;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
