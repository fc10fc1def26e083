#pragma once

#include "core/settings/settingsform.h"
#include "gui/app/languagecontroller.h"

#include <array>
#include <functional>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kestrix::gui {

// The settings dialog: six pages over a copy of the settings. OK validates and writes the copy
// back; Cancel changes nothing but the two notice flags, which the notices write at once. The
// rules live in app/settingsform.h; this window only shows them.
class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    TSettingsForm(TKestrixSettings& settings, TSettingsFormContext context, QWidget* parent);

    // The values the controls show, and showing values.
    TSettingsFormValues Values() const;
    void SetValues(const TSettingsFormValues& values);

    void UpdateControls();
    void OKButtonClick();
    void RestoreDefaultsClick();
    void chkEnableLoggingClick();
    void cbLanguageChange();

    // Called by "CRC Calculator" before the dialog closes as cancelled.
    std::function<void()> OpenCRCCalculator;

    QTabWidget* PageControl;
    // File Search
    std::array<QRadioButton*, 6> ModeButtons{}; // by TCompareMode
    QCheckBox* chkIncludeFilename;
    QCheckBox* chkIncludeExtension;
    QCheckBox* chkIncludeFileSize;
    QCheckBox* chkIncludeExif;
    QLabel* lblSimilarity;
    QSpinBox* seSimilarity; // 1 strict … 10 loose
    QLabel* lblSimilarityRange;
    QWidget* FileScanOptions;
    QCheckBox* chkSkipTempFiles;
    QCheckBox* chkProtectSysFiles;
    QCheckBox* chkSkipSysFolders;
    QCheckBox* chkSkipCompressed;
    QCheckBox* chkSkipZero;
    QCheckBox* chkScanSubdirectories;
    QCheckBox* chkAvoidRecycleBin;
    QCheckBox* chkIncludeHidden;
    QCheckBox* chkRemoveEmpty;
    QCheckBox* chkUseChecksumCache;
    QCheckBox* chkMasterSelectMode;
    // Preferences
    QCheckBox* chkSaveState;
    QCheckBox* chkCheckForUpdates;
    QCheckBox* chkMaximize;
    QCheckBox* chkShowQuickTips;
    QCheckBox* chkDisableWildcardWarning;
    QCheckBox* chkLaunchWizard;
    QCheckBox* chkLimitFileNameLen;
    QLineEdit* edtFileNameLen;
    QLabel* lblLanguage;
    QComboBox* cbLanguage;
    QLabel* lblUpdateHost;
    QLineEdit* edtUpdateHost; // empty: no update checks
    // Logging
    QCheckBox* chkEnableLogging;
    QLineEdit* edtLogDirectory;
    QToolButton* btnLogDirectory;
    QCheckBox* chkAutoDelete;
    QSpinBox* seDaysToKeep;
    std::array<QCheckBox*, 7> LogEventBoxes{};
    // Music Tags
    QWidget* MusicTagsPage;
    std::array<QCheckBox*, 8> MusicTagBoxes{};
    // E-mails
    QWidget* EmailPage;
    QLabel* lblEmailNotBuilt;
    std::array<QCheckBox*, 8> EmailBoxes{};
    QSpinBox* seImapTimeout; // EmailAccounts/ImapTimeout, seconds
    // Tools
    QPushButton* btnCRCCalculator;
    // Buttons
    QPushButton* btnRestoreDefaults;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    // The dialog's check box for a box of the settings table, by its object name.
    QCheckBox* BoxOf(const TSettingsBox& box) const;
    QWidget* CreateFileSearchPage();
    QWidget* CreatePreferencesPage();
    QWidget* CreateLoggingPage();
    QWidget* CreateMusicTagsPage();
    QWidget* CreateEmailPage();
    QWidget* CreateToolsPage();
    void RegisterTexts();
    void FillLanguages();
    void CRCCalculatorClick();
    void BrowseLogDirectory();

    TKestrixSettings& FSettings;
    TSettingsFormContext FContext;
    TLanguageController* FLanguage;
};

// Runs the dialog on the settings; when it does not end with OK the interface language returns
// to the one last confirmed. Returns the dialog's result.
int ShowSettings(TKestrixSettings& settings, const TSettingsFormContext& context, QWidget* parent,
                 std::function<void()> openCRCCalculator);

} // namespace kestrix::gui
