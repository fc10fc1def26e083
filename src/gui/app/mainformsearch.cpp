/*
 * StartButtonClick is the one entry for both Start and Stop. In e-mail mode it hands over to
 * FEmailMode; otherwise it starts a search when FState is idle, or else flags the running one to
 * stop. SearchStart reads and checks the inputs, switches the window into search mode with
 * PrepareToStart and creates a TSearchRun whose signals drive SetStatus, ShowStatistics and
 * SearchFinished, while Timer1Timer polls its progress. SearchFinished, or ReturnToWaiting on an
 * early exit, brings the window back through PrepareToStop. The last methods let the e-mail scan
 * and the file actions use the same bar, clock and wait animation.
 */
#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/platform/realpaths.h"
#include "core/results/resultselection.h"
#include "core/scan/folderentries.h"
#include "core/search/statisticstexts.h"
#include "core/search/summary.h"
#include "core/search/windowtexts.h"
#include "core/settings/searchsettings.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/app/sizeedit.h"
#include "gui/email/emailmode.h"
#include "gui/results/resultview.h"
#include "gui/scan/searchrun.h"
#include "gui/scan/summaryform.h"
#include "gui/scan/waitanimation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

// A search from the Start button to the summary window. The checks and their message boxes run
// here on the window's thread; walk, sort and comparison run on a worker (TSearchRun) while the
// window stays idle but responsive; the result is published when the worker has finished.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

void TMainForm::StartButtonClick() {
    if (FColCompareMode == TCompareMode::cmOutlook) {
        if (FState.Idle)
            FEmailMode->StartScan();
        else
            FEmailMode->StopScan();
        return;
    }
    if (FState.Idle) {
        SearchStart();
        return;
    }
    // Stopping only sets FState.StopRequested and disables Start. PrepareToStop enables Start
    // again, so the button cannot be pressed once more while the stop is pending.
    FState.StopRequested = true;
    StartButton->setEnabled(false);
}

bool TMainForm::SearchRunning() const {
    // Returns false when no run exists.
    return FSearch && FSearch->IsRunning();
}

void TMainForm::StartWithListFile(const QString& path) {
    // Does nothing during a search. The path is stored rather than passed on, because SearchStart
    // takes it from FFileNameLoadFrom.
    if (!FState.Idle)
        return;
    FFileNameLoadFrom = path;
    StartButtonClick();
}

TSearchOptions TMainForm::SearchInputs() const {
    // The saved settings give the defaults, and the form's current folders, masks and size limits
    // override them.
    TSearchOptions options = SearchOptionsFromSettings(FSettings);
    options.Directories = DirectoriesListBox->Entries();
    options.ExcludeDirectories = ExcludeDirectoriesListBox->Entries();
    options.FileTypes = FileTypesEdit->text();
    options.ExcludeTypes = ExcludeTypesEdit->text();
    options.MinSize = SizeLimit(MinSizeCheck, MinSizeEdit, MinSizeBox);
    options.MaxSize = SizeLimit(MaxSizeCheck, MaxSizeEdit, MaxSizeBox);
    return options;
}

void TMainForm::OpenScanLog() {
    if (FSettings.LoggingEnabled)
        FLog.OpenLog(FSettings.LogDirectory, FSettings.LogEventMask);
}

void TMainForm::SearchStart() {
    // If the log cannot be opened, the error is shown and the window goes back to waiting, and no
    // run is created.
    try {
        OpenScanLog();
    } catch (const ELogError& e) {
        ShowMessage(this, QMessageBox::Critical, QString::fromUtf8(e.what()));
        ReturnToWaiting();
        return;
    }
    // std::exchange takes the list file and clears the field in one step, so a later plain Start
    // does not reuse it.
    const QString listFile = std::exchange(FFileNameLoadFrom, QString());
    TSearchOptions options = SearchInputs();
    options.ListFile = listFile;
    // The third field is true only when a maximum is set, that is, when MaxFileSize differs from
    // NoUpperLimit.
    TSizeLimits limits{FState.MinFileSize, FState.MaxFileSize, FState.MaxFileSize != ScanState::NoUpperLimit};
    // Size limits are read and checked only for a folder search; a list-file run skips this and
    // the input checks below.
    if (listFile.isEmpty()) {
        if (const auto tooBig = ReadSizeLimits(options, limits)) {
            ShowMessage(this, QMessageBox::Critical, tooBig->Text);
            ReturnToWaiting();
            return;
        }
    }

    // From here the window is in search mode. Any exit before the run starts has to go through
    // ReturnToWaiting to undo this.
    PrepareToStart();
    platform::ResolveSearchRoots(options.Directories, options.ExcludeDirectories, options.SourceTarget);
    // Trailing slashes are added after ResolveSearchRoots, so the resolved paths get them too.
    options.Directories = WithTrailingSlashes(options.Directories);
    options.ExcludeDirectories = WithTrailingSlashes(options.ExcludeDirectories);
    BeginSearch(FState);
    AdvListView1->Model()->SetRowCount(0);
    SetStatus(kestrix::StatusPanelText("StatusCleaning"));

    // The checks run after the window has switched to search mode. Refusing any message sends the
    // window back to waiting.
    if (listFile.isEmpty() && !AskSearchMessages(CheckSearchInputs(options, limits))) {
        ReturnToWaiting();
        return;
    }
    options.DisableWildcardWarning = FSettings.DisableWildcardWarning;
    // The clock counts the search, not the time the checks' questions stayed open.
    FState.ScanStartTick = static_cast<std::uint32_t>(QDeadlineTimer::current().deadline());
    StatusPanels[1]->setText(ElapsedTimeText(0));
    Timer1.start();
    // The wait animation replaces the result list only for a folder search; a list-file run keeps
    // the list in view.
    if (listFile.isEmpty()) {
        ResultArea->setCurrentWidget(ImgWait);
        ImgWait->SetAnimate(true);
    }
    // The window is also the parent, so that a run handed to deleteLater never outlives it.
    FSearch = std::make_unique<TSearchRun>(FState, std::move(options), limits,
                                           FLog.IsOpen() ? &FLog : nullptr, this);
    // The optional hooks are passed on only when present: a folder probe if one is set, and a tag
    // library only if it reports itself available.
    if (FSearchProbe)
        FSearch->SetFolderProbe(FSearchProbe);
    if (FTagLibrary != nullptr && FTagLibrary->Available())
        FSearch->SetTagLibrary(FTagLibrary);
    // The connections are made before Start, so no signal from the run can go unheard.
    connect(FSearch.get(), &TSearchRun::StatusChanged, this, &TMainForm::SetStatus);
    connect(FSearch.get(), &TSearchRun::StatisticsChanged, this, &TMainForm::ShowStatistics);
    connect(FSearch.get(), &TSearchRun::Finished, this, &TMainForm::SearchFinished);
    FSearch->Start();
}

// Shows the messages in order, and the first refusal ends the loop. An error always refuses, a
// question needs Yes and a full-scan notice needs OK. An empty list returns true. After OK, the
// notice's check box state is written to DisableWildcardWarning either way.
bool TMainForm::AskSearchMessages(const std::vector<TSearchMessage>& messages) {
    for (const TSearchMessage& m : messages) {
        switch (m.Type) {
        case TSearchMessage::Kind::Error:
            ShowMessage(this, QMessageBox::Critical, m.Text);
            return false;
        case TSearchMessage::Kind::Question:
            if (ShowMessage(this, QMessageBox::Warning, m.Text, QMessageBox::Yes | QMessageBox::No) !=
                QMessageBox::Yes)
                return false;
            break;
        case TSearchMessage::Kind::FullScanNotice: {
            bool dontShow = false;
            if (MessageDlgCheck(this, m.Text, LocalText("DontShowThisMessage"), dontShow,
                                QMessageBox::Information,
                                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
                return false;
            FSettings.DisableWildcardWarning = dontShow;
            break;
        }
        }
    }
    return true;
}

void TMainForm::ReturnToWaiting() {
    PrepareToStop();
    // The list is resized to FState's LastDupIndex() + 1 rows, e.g. LastDupIndex 9 gives 10 rows.
    AdvListView1->Model()->SetRowCount(FState.LastDupIndex() + 1);
    Timer1.stop();
    SetStatus(kestrix::StatusPanelText("StatusWaiting"));
}

// Each listed control is enabled only when on is true and ControlAvailable agrees, so controls in
// FUnavailable stay off. Start, the size edits and the unit boxes are not in the list. The step-1
// label and the two size-check handlers are run again after the change.
void TMainForm::SetControlsEnabled(bool on) {
    const QList<QWidget*> controls{btnWizard,
                                   HTMLabel1,
                                   edtFolder,
                                   IncludeLabel,
                                   ExcludeLabel,
                                   DirectoriesListBox,
                                   ExcludeDirectoriesListBox,
                                   AddDirButton,
                                   RemoveDirButton,
                                   RemoveAllButton,
                                   DeselectAllButton,
                                   AutoSelectButton,
                                   ClearResultsButton,
                                   DeleteSelectedButton,
                                   MoveSelectedButton,
                                   RenameSelectedButton,
                                   LinkSelectedButton,
                                   ExportListButton,
                                   DefineMasksButton,
                                   DefineExcludeMasksButton,
                                   AboutButton,
                                   SettingsButton,
                                   FileTypesEdit,
                                   ExcludeTypesEdit,
                                   MinSizeCheck,
                                   MaxSizeCheck};
    for (QWidget* w : controls)
        w->setEnabled(on && ControlAvailable(w));
    ShowStep1Label();
    MinSizeCheckClick();
    MaxSizeCheckClick();
}

bool TMainForm::ControlAvailable(QWidget* control) const {
    // Delete and Move act on e-mails in e-mail mode.
    if (FColCompareMode == TCompareMode::cmOutlook &&
        (control == DeleteSelectedButton || control == MoveSelectedButton))
        return true;
    // Outside that case, a control is available unless it is in FUnavailable.
    return std::find(FUnavailable.begin(), FUnavailable.end(), control) == FUnavailable.end();
}

void TMainForm::ResetStatistics() {
    ShowStatistics(TScanStatistics{});
    SelectedTextout->setText(SelectedPanelText(TSelectionTotals{}));
}

void TMainForm::PrepareToStart() {
    ProgressBar->setValue(0);
    // Clears the list of passed-over folders that ShowPassedOver left in the tooltip after the
    // previous run.
    StatusPanels[2]->setToolTip({});
    ResetStatistics();
    SetControlsEnabled(false);
    StartButton->setText(LocalText("Stop"));
    if (FColCompareMode == TCompareMode::cmOutlook)
        return; // mail folder paths are shown as the scanner names them
    // Rewrites every entry in both folder lists with a trailing slash, so the lists show the same
    // form the search uses.
    for (TFolderListBox* list : {DirectoriesListBox, ExcludeDirectoriesListBox})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(WithTrailingSlashes({list->item(i)->text()}).front());
}

void TMainForm::PrepareToStop() {
    SetControlsEnabled(true);
    AdvListView1->ResetMasterWarning();
    EndSearch(FState, &FLog);
    StartButton->setText(LocalText("Start"));
    StartButton->setEnabled(true);
}

void TMainForm::Timer1Timer() {
    // Ticks are cut to 32 bits, but unsigned subtraction still gives the right elapsed time across
    // a wrap. For example, a start of 0xFFFFFF00 and a now of 0x100 give 0x200, which is 512 ms.
    const auto now = static_cast<std::uint32_t>(QDeadlineTimer::current().deadline());
    StatusPanels[1]->setText(ElapsedTimeText(now - FState.ScanStartTick));
    if (FColCompareMode == TCompareMode::cmOutlook)
        return; // the e-mail scan reports its folder itself
    // Without a run, empty progress is used.
    const TSearchProgress progress = FSearch ? FSearch->Progress() : TSearchProgress{};
    if (FState.ComparePhase) {
        // Each localized pattern is fetched once and cached in its field. The compare phase shows
        // the current file; the scan phase shows the root and the number of files found.
        if (FStatusComparingPattern.isEmpty())
            FStatusComparingPattern = LocalText("StatusComparing");
        SetStatus(CompareStatusText(FStatusComparingPattern, progress.CurrentFile));
    } else {
        if (FStatusScanPattern.isEmpty())
            FStatusScanPattern = LocalText("StatusScan");
        SetStatus(ScanStatusText(FStatusScanPattern, progress.Root, progress.FilesFound));
    }
}

void TMainForm::ShowStatistics(const TScanStatistics& s) {
    // ProgressUnchanged marks statistics that carry no new percentage, so the bar keeps its value.
    if (s.ProgressPercent != TScanStatistics::ProgressUnchanged)
        ProgressBar->setValue(s.ProgressPercent);
    const TStatisticsTexts texts = StatisticsTexts(s);
    TotalFilesTextout->setText(texts.TotalFiles);
    DuplicateTextout->setText(texts.Duplicates);
    DiskUsingTextout->setText(texts.DiskUsing);
}

void TMainForm::SearchFinished(const TSearchOutcome& outcome, const QString& error) {
    // While the close question is open, the outcome and error are held in FHeldFinish, and neither
    // the run nor the window is touched.
    if (FCloseQuestionOpen) {
        FHeldFinish = TFinishedSearch{outcome, error};
        return;
    }
    // release() empties FSearch first, so SearchRunning is false from here on. deleteLater keeps
    // the run alive until its Finished emission has returned.
    FSearch.release()->deleteLater(); // this call comes from the run itself
    ResultArea->setCurrentWidget(AdvListView1);
    ImgWait->SetAnimate(false);
    // On error no results are shown: the clock stops and the window is unlocked before the message
    // appears.
    if (!error.isEmpty()) {
        Timer1.stop();
        PrepareToStop();
        ShowMessage(this, QMessageBox::Critical, error);
        return;
    }
    if (outcome.Statistics.ProgressPercent != TScanStatistics::ProgressUnchanged)
        ProgressBar->setValue(outcome.Statistics.ProgressPercent);
    TotalFilesTextout->setText(outcome.TotalFilesText);
    DuplicateTextout->setText(outcome.DuplicateText);
    DiskUsingTextout->setText(outcome.DiskUsingText);
    // The selected panel is overwritten only when SourceTarget is set; otherwise it keeps the zero
    // totals that PrepareToStart gave it.
    if (FSettings.SourceTarget)
        SelectedTextout->setText(outcome.SelectedText);
    AdvListView1->ShowResults(FState.LastDupIndex() + 1);
    Timer1.stop();
    SetStatus(outcome.StatusText);
    ShowPassedOver(outcome.PassedOver);
    PrepareToStop();
    // The summary is created after PrepareToStop and before OfferSearchOptions, which uses
    // FSummaryForm. open() shows it window-modal without blocking here.
    FSummaryForm = new TSummaryForm(outcome.Summary, this);
    OfferSearchOptions(outcome);
    FSummaryForm->open();
}

void TMainForm::ShowPassedOver(const std::vector<TPassedOverRoot>& roots) {
    // With no passed-over roots, the status and tooltip are left as they are.
    if (roots.empty())
        return;
    // Panel 2 gets a short note after its text, and its tooltip gets one line per passed-over
    // root: the root's folder, a colon and its reason.
    SetStatus(StatusPanelText(2) + u"  "_s + PassedOverStatus(roots));
    QStringList lines;
    for (const TPassedOverRoot& root : roots)
        lines << root.Folder + u": "_s + PassedOverText(root);
    StatusPanels[2]->setToolTip(lines.join(u'\n'));
}

// Where the user meets the reason, the options behind it: ticking one and pressing the summary's
// button stores the option and searches again.
void TMainForm::OfferSearchOptions(const TSearchOutcome& outcome) {
    // has() tells whether any passed-over root was skipped by the given rule. Each rule found adds
    // one option, and one more is added if any system files were passed over.
    const std::vector<TPassedOverRoot>& roots = outcome.PassedOver;
    const auto has = [&roots](TPassedOverRule rule) {
        return std::any_of(roots.begin(), roots.end(),
                           [rule](const TPassedOverRoot& r) { return r.Rule == rule; });
    };
    QCheckBox* systemFolders = has(TPassedOverRule::SystemFolders)
                                   ? FSummaryForm->AddOption(LocalText("SearchSystemFolders"))
                                   : nullptr;
    QCheckBox* tempFolders =
        has(TPassedOverRule::TempFolders) ? FSummaryForm->AddOption(LocalText("SearchTempFolders")) : nullptr;
    QCheckBox* systemFiles =
        outcome.SystemFilesPassedOver > 0 ? FSummaryForm->AddOption(LocalText("SearchSystemFiles")) : nullptr;
    // With no options, no handler is connected.
    if (systemFolders == nullptr && tempFolders == nullptr && systemFiles == nullptr)
        return;
    // The captured pointers are the summary's own check boxes. Each ticked box turns its skip
    // setting off before the restart is queued.
    connect(FSummaryForm, &QDialog::accepted, this, [this, systemFolders, tempFolders, systemFiles] {
        if (!FSummaryForm->AnyOptionTicked())
            return;
        if (systemFolders != nullptr && systemFolders->isChecked())
            FSettings.SkipSysFolders = false;
        if (tempFolders != nullptr && tempFolders->isChecked())
            FSettings.SkipTempFiles = false;
        if (systemFiles != nullptr && systemFiles->isChecked())
            FSettings.SkipSysFiles = false;
        // After the summary has gone, as if the user pressed Start.
        QTimer::singleShot(0, this, [this] {
            if (FState.StopRequested && StartButton->isEnabled())
                StartButtonClick();
        });
    });
}

// Asks first. On Yes it empties the list and FState, and in e-mail mode the e-mail results, then
// zeroes the bar and the statistics.
void TMainForm::ClearResultsButtonClick() {
    if (ShowMessage(this, QMessageBox::Question, LocalText("ConfirmClearResults"),
                    QMessageBox::Yes | QMessageBox::No, LocalText("ClearResults")) != QMessageBox::Yes)
        return;
    AdvListView1->Model()->SetRowCount(0);
    FState.ClearResults();
    if (FColCompareMode == TCompareMode::cmOutlook)
        FEmailMode->ClearResults();
    ProgressBar->setValue(0);
    ResetStatistics();
}

void TMainForm::CountSelected() {
    // The totals are counted again from FState on each call.
    SelectedTextout->setText(SelectedPanelText(kestrix::CountSelected(FState)));
}

// The run as the e-mail scan and the file actions show it.

void TMainForm::SetProgress(int percent, bool paintNow) {
    // With paintNow the bar is repainted at once instead of waiting for the event loop, so it
    // moves even while the caller keeps the loop busy.
    ProgressBar->setValue(percent);
    if (paintNow)
        ProgressBar->repaint();
}

void TMainForm::StartClock() {
    Timer1.start();
}

void TMainForm::StopClock() {
    Timer1.stop();
}

bool TMainForm::ClockRunning() const {
    return Timer1.isActive();
}

void TMainForm::StartWaitAnimation() {
    ResultArea->setCurrentWidget(ImgWait);
    ImgWait->SetAnimate(true);
}

void TMainForm::StopWaitAnimation() {
    ImgWait->SetAnimate(false);
}

bool TMainForm::StartEnabled() const {
    return StartButton->isEnabled();
}

void TMainForm::SetStartEnabled(bool on) {
    StartButton->setEnabled(on);
}

// Unlike SetControlsEnabled, this sets the size edits and unit boxes too, and it does not consult
// FUnavailable.
void TMainForm::SetFileFiltersEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{FileTypesEdit, ExcludeTypesEdit, DefineMasksButton,
                                                      DefineExcludeMasksButton, MinSizeCheck, MaxSizeCheck,
                                                      MinSizeEdit, MaxSizeEdit, MinSizeBox, MaxSizeBox})
        w->setEnabled(on);
}

} // namespace kestrix::gui
