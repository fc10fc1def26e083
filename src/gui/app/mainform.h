#pragma once

#include "core/base/datafolders.h"
#include "core/compare/sonverabinding.h"
#include "core/results/resultmenu.h"
#include "core/scan/scanlog.h"
#include "core/scan/scanstate.h"
#include "core/search/searchdriver.h"
#include "core/settings/columnlayout.h"
#include "core/settings/settings.h"
#include "core/tools/toolsettings.h"
#include "gui/scan/summaryform.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeView;

namespace kestrix {
struct TSelectionTotals;
}

namespace kestrix::gui {

class TFileActions;
class TEmailMode;
class TFolderListBox;
class TLanguageController;
class TQtTranslations;
class TMaskForm;
class TResultCommands;
class TResultView;
class TSearchRun;
class TSizeEdit;
class TfrmCRC32Calc;
class TfrmWizard;
class TWaitAnimation;

struct TMainFormOptions {
    TDataFolders Folders;  // settings, mask lists and logs
    QStringList Arguments; // command-line arguments after the program name
    bool Welcome = false;  // the welcome sequence (tips, update check, wizard) when first shown
    // The bound tag library, or none: without it music mode is not offered.
    const TSonveraBinding* TagLibrary = nullptr;
};

// The main window: folders and filters on top, Start/Stop, the result list, its statistics and
// the status bar. It owns the scan state, the scan log and the settings of the running program.
// Handlers keep the names of the events that reach them and are public so tests can reach them
// as the user would. The controls are its own: tests find them by their object names.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(TMainFormOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    bool StartsMaximized() const { return FSettings.MaximizeOnStartup; }
    const TKestrixSettings& Settings() const { return FSettings; }
    ScanState& State() { return FState; }
    TCompareMode ColCompareMode() const { return FColCompareMode; }
    bool SourceTargetMode() const { return FSourceTargetMode; }
    QString StatusPanelText(int panel) const;
    TSearchRun* RunningSearch() const { return FSearch.get(); }
    TSummaryForm* SummaryForm() const { return FSummaryForm; }
    bool SearchRunning() const;
    // The update and error-log settings of the settings file the window read.
    TToolSettings ToolSettings() const;
    TResultCommands* ResultCommands() const { return FResultCommands; }
    TFileActions* FileActions() const { return FFileActions; }
    TScanLog& ScanLog() { return FLog; }
    // E-mail mode: the scanner, its list and commands; the mail accounts of the settings.
    TEmailMode* EmailMode() const { return FEmailMode; }
    TMailAccountSettings& MailAccounts() { return FSettings.MailAccounts; }
    // False for a control whose feature is not there (in the present mode): it stays disabled.
    bool ControlAvailable(QWidget* control) const;
    const TQtTranslations* QtTranslations() const { return FQtTranslations; }
    // Runs on the worker thread after each folder of every later search; for tests that hold a walk.
    void SetSearchProbe(std::function<void()> probe) { FSearchProbe = std::move(probe); }

    // Search
    void StartButtonClick();
    // "Load list of duplicates": a search that reads its files from the list instead of walking.
    void StartWithListFile(const QString& path);
    void SearchStart();
    void PrepareToStart();
    void PrepareToStop();
    void Timer1Timer();
    void ClearResultsButtonClick();
    void UpdateButtonClick();
    void CountSelected();

    // Folder lists
    void AddDirButtonClick();
    void RemoveDirButtonClick();
    void RemoveAllButtonClick();
    void edtFolderKeyDown();
    void HTMLabel1AnchorClick(const QString& anchor);
    void DropItems(const QStringList& paths);
    // The folders of a later instance: added to the include list, the window to the front.
    void AddFoldersFromInstance(const QStringList& arguments);
    void SyncFolderLists();

    // Filters and modes
    void MinSizeCheckClick();
    void MaxSizeCheckClick();
    void DefineMasksButtonClick(bool exclude);
    void SetCompareMode(TCompareMode mode, const QString& layoutText);
    void SetMasterSelectMode(bool on);
    void LayoutStatusBar();
    void SettingsButtonClick();
    void HelpButtonClick();
    void AboutButtonClick();
    void RunWizard();
    void WelcomeSequence();
    // F5 in the folder tree: the tree is read again, keeping the current folder.
    void RefreshShellTree();
    QUrl HelpPage() const;
    void ShowCRC32Calculator();
    // Music-tag mode needs the tag library, which the program does not bind yet.
    bool TagEngineAvailable() const { return FTagLibrary != nullptr && FTagLibrary->Available(); }

    // What the window's parts (result commands, file actions, e-mail mode) ask of it. They never
    // see its controls: they ask for what they need and say what happened.
    // Status bar, progress and the run (mainformsearch.cpp)
    void SetStatus(const QString& text);
    // `paintNow`: painted at once, for progress reported while the window's thread is busy.
    void SetProgress(int percent, bool paintNow = false);
    void StartClock();
    void StopClock();
    bool ClockRunning() const;
    // The waiting animation in place of the result list, running / stopped.
    void StartWaitAnimation();
    void StopWaitAnimation();
    // The Start/Stop button: disabled after Stop until the run has ended.
    bool StartEnabled() const;
    void SetStartEnabled(bool on);
    // The file filters (masks and size limits), which e-mail mode does not use.
    void SetFileFiltersEnabled(bool on);

    // The result list and the statistics band (mainformresults.cpp)
    // The focused row of the file result list, -1 when none has the focus.
    int FocusedResultRow() const;
    int ResultRowCount() const;
    void SetResultRowCount(int rows);
    void RepaintResults();
    void RepaintResultRow(int row);
    // The file result list gets the focus; its first row becomes the focused one if none is.
    void FocusResultList();
    int ResultSortColumn() const;
    int ResultSortDirection() const;
    TColumnLayout ShownResultColumns() const;
    // The layout the file result list keeps for the present mode.
    void SetResultColumnLayout(const QString& layoutText);
    void BuildColumnsMenu(QMenu* menu, bool crcDisabled);
    // Where the menu of the Auto Select button opens.
    QPoint AutoSelectMenuPoint() const;
    // Another result list (e-mail mode's) in the place of the file result list.
    void AddResultList(QWidget* list);
    void ShowResultList(QWidget* list);
    void ShowFileResultList();
    void ShowFilesScanned(const QString& text);
    void ShowDuplicateTotals(const QString& duplicates, const QString& diskUsing);
    void ShowSelectedTotals(const TSelectionTotals& totals);
    QString DuplicatePanelText() const;
    void SetExportMenu(QMenu* menu);
    // Delete and Move enabled as far as the present mode offers them.
    void RefreshActionButtons();
    // While files change, the result list and every button stay still; the action's own dialogs
    // stay usable.
    void SetBusy(bool busy);

    // The folder lists and the folder tree (mainformfolders.cpp)
    void SetFolderLists(const QStringList& include, const QStringList& exclude);
    QStringList IncludeFolders() const;
    // The first tab (include or master folders) is the one shown.
    bool IncludeTabActive() const;
    // The selected entry of the shown list; empty when none is selected.
    QString SelectedFolder() const;
    void SelectFolder(const QString& entry);
    // Folders dragged from the tree are taken by the lists.
    void SetFolderTreeDrops(bool accept);
    // A folder tree of another kind (e-mail mode's) beside the file tree, in the same place.
    void AddFolderTreeArea(QWidget* area);
    void ShowFileTree(bool shown);

Q_SIGNALS:
    // The buttons of step 3 and the result list's requests, for the parts that carry them out.
    void DeleteSelectedRequested();
    void MoveSelectedRequested();
    void RenameSelectedRequested();
    void LinkSelectedRequested();
    void UndoLastActionRequested();
    void DeselectAllRequested();
    void AutoSelectRequested();
    void ResultMenuRequested(const QPoint& globalPos);
    void ResultCommandKey(TResultMenuItem item);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Step 1
    QLabel* HTMLabel1;
    QLineEdit* edtFolder;
    QPushButton* HelpButton;
    QPushButton* UpdateButton;
    QPushButton* SettingsButton;
    QPushButton* AboutButton;
    QTreeView* ShellTreeView1;
    QFileSystemModel* ShellModel;
    QPushButton* AddDirButton;
    QPushButton* RemoveDirButton;
    QPushButton* RemoveAllButton;
    QTabWidget* AdvPageControl1;
    TFolderListBox* DirectoriesListBox;
    TFolderListBox* ExcludeDirectoriesListBox;
    // Filters
    QFrame* PanelStep2;
    QPushButton* btnWizard;
    QLabel* IncludeLabel;
    QLineEdit* FileTypesEdit;
    QPushButton* DefineMasksButton;
    QLabel* ExcludeLabel;
    QLineEdit* ExcludeTypesEdit;
    QPushButton* DefineExcludeMasksButton;
    QCheckBox* MinSizeCheck;
    TSizeEdit* MinSizeEdit;
    QComboBox* MinSizeBox;
    QCheckBox* MaxSizeCheck;
    TSizeEdit* MaxSizeEdit;
    QComboBox* MaxSizeBox;
    // Step 2
    QLabel* HTMLabel4;
    QProgressBar* ProgressBar;
    QPushButton* StartButton;
    QPushButton* ClearResultsButton;
    QStackedWidget* ResultArea;
    TResultView* AdvListView1;
    TWaitAnimation* ImgWait;
    // Statistics
    QLabel* TotalFilesTextout;
    QLabel* DuplicateTextout;
    QLabel* DiskUsingTextout;
    QLabel* SelectedTextout;
    QPushButton* ExportListButton;
    // Step 3
    QLabel* HTMLabel3;
    QPushButton* AutoSelectButton;
    QPushButton* RenameSelectedButton;
    QPushButton* MoveSelectedButton;
    QPushButton* LinkSelectedButton;
    QPushButton* DeleteSelectedButton;
    QPushButton* UndoLastActionButton;
    QPushButton* DeselectAllButton;
    std::array<QLabel*, 4> StatusPanels{};
    QTimer Timer1;
    TMaskForm* MaskForm;
    TfrmCRC32Calc* CRC32Calc; // lives as long as the main window
    TfrmWizard* Wizard;       // likewise

    // Building the window (mainformlayout.cpp)
    void CreateControls();
    QWidget* CreateStep1Band();
    QWidget* CreateFolderArea();
    QWidget* CreateFilterBand();
    QWidget* CreateStep2Band();
    QWidget* CreateStatisticsBand();
    QWidget* CreateStep3Band();
    void CreateStatusBar();
    void CreateShellModel();
    void RegisterTexts();
    void ConnectControls();

    // Start-up, settings and texts
    void OpenIniFile();
    bool SaveIniFile();
    void ApplyLanguage();
    void FitMinimumSize();
    void ShowStep1Label();
    void ApplyMasterSelectMode();
    void SetSizeLimit(QCheckBox* check, TSizeEdit* edit, QComboBox* box, const TSizeLimitSetting& limit);
    TSizeLimitSetting SizeLimit(const QCheckBox* check, const TSizeEdit* edit, const QComboBox* box) const;
    void SetControlsEnabled(bool on);
    void StatusBarClick(int x);

    // Folder lists
    TFolderListBox* ActiveList() const;
    bool AddFolderToList(TFolderListBox* list, const QString& path);
    void SayFoldersMissing(const QStringList& folders);

    // Search
    TSearchOptions SearchInputs() const;
    bool AskSearchMessages(const std::vector<TSearchMessage>& messages);
    void ReturnToWaiting();
    void OpenScanLog();
    void SearchFinished(const TSearchOutcome& outcome, const QString& error);
    void ShowStatistics(const TScanStatistics& statistics);
    void ShowPassedOver(const std::vector<TPassedOverRoot>& roots);
    void OfferSearchOptions(const TSearchOutcome& outcome);
    void ResetStatistics();

    static constexpr int MinimumWidth = 780;
    static constexpr int MinimumHeight = 482;

    TDataFolders FFolders;
    bool FWelcome = false; // still to run at the first showing
    const TSonveraBinding* FTagLibrary = nullptr;
    TKestrixSettings FSettings;
    ScanState FState;
    TScanLog FLog;
    TCompareMode FColCompareMode = TCompareMode::cmByteByByte;
    bool FSourceTargetMode = false;
    QString FFileNameLoadFrom;
    QString FVersion;
    QString FStatusScanPattern;      // fetched at first use, kept for the run
    QString FStatusComparingPattern; // likewise
    std::unique_ptr<TSearchRun> FSearch;
    std::function<void()> FSearchProbe;
    // While the close question is open the end of a search waits here, so that the question
    // stays true and no summary opens over it.
    struct TFinishedSearch {
        TSearchOutcome Outcome;
        QString Error;
    };
    bool FCloseQuestionOpen = false;
    std::optional<TFinishedSearch> FHeldFinish;
    QPointer<TSummaryForm> FSummaryForm;
    TLanguageController* FLanguage = nullptr;
    TQtTranslations* FQtTranslations = nullptr;
    TResultCommands* FResultCommands = nullptr;
    TFileActions* FFileActions = nullptr;
    TEmailMode* FEmailMode = nullptr;
    std::vector<QWidget*> FUnavailable; // buttons of features still to come: always disabled
};

} // namespace kestrix::gui
