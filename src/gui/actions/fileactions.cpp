/*
 * Carries out the file actions chosen on the result list: trash or delete, move, rename, link,
 * deleting the focused file, and undo. Each handler first checks that the action may run now and
 * asks the whole-group guard, then shows the action's own dialog. It then takes the per-user
 * action lock and opens the scan log, and hands a plan to RunPlan. RunPlan feeds the plan's items
 * to the core's queue and applies each outcome to the scan state as it returns. FRunning, set
 * through SetWindowBusy, is the shared state that turns away new actions and undo while one runs.
 * After every action or undo, UpdateUndoButton rereads the journal on a worker thread and emits
 * UndoAvailable.
 */
#include "gui/actions/fileactions.h"

#include "core/actions/fileoperation.h"
#include "core/actions/removeempty.h"
#include "core/actions/sharepreview.h"
#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/results/resultlist.h"
#include "core/results/resultselection.h"
#include "core/search/windowtexts.h"
#include "gui/actions/actionprogress.h"
#include "gui/actions/deleteform.h"
#include "gui/actions/linkform.h"
#include "gui/actions/moveform.h"
#include "gui/actions/renameform.h"
#include "gui/actions/undoform.h"
#include "gui/actions/undoprogress.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/email/emailmode.h"
#include "gui/results/resultview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QtConcurrent>
#include <QTimer>

namespace kestrix::gui {

using namespace Qt::StringLiterals;
using actions::TActionKind;

// The three forms are parented to the main window and kept for the object's life, so their choices
// persist from one use to the next. The window's request signals are routed to the click handlers,
// and the undo state is worked out once at start.
TFileActions::TFileActions(TMainForm& form, QString journalPath)
    : QObject(&form), FForm(form), FJournalPath(std::move(journalPath)), FMoveForm(new TMoveForm(&form)),
      FRenameForm(new TRenameForm(&form)), FLinkForm(new TLinkForm(&form)) {
    connect(&form, &TMainForm::DeleteSelectedRequested, this, &TFileActions::DeleteSelectedButtonClick);
    connect(&form, &TMainForm::MoveSelectedRequested, this, &TFileActions::MoveSelectedButtonClick);
    connect(&form, &TMainForm::RenameSelectedRequested, this, &TFileActions::RenameSelectedButtonClick);
    connect(&form, &TMainForm::LinkSelectedRequested, this, &TFileActions::LinkSelectedButtonClick);
    connect(&form, &TMainForm::UndoLastActionRequested, this, &TFileActions::UndoLastActionButtonClick);
    // The read is asynchronous, so UndoButtonUpToDate stays false until the first read finishes.
    UpdateUndoButton();
}

TActionProgress* TFileActions::Progress() const {
    // FProgress is a QPointer, so this gives null once RunPlan's progress window has been
    // destroyed.
    return FProgress.data();
}

// Bulk actions need no running action or search, a comparison outside e-mail mode, and a result
// list whose LastDupIndex is above 0.
bool TFileActions::FileModeResult() const {
    // E-mail results have actions of their own.
    return !FRunning && FForm.ColCompareMode() != TCompareMode::cmOutlook && !FForm.SearchRunning() &&
           FForm.State().LastDupIndex() > 0;
}

void TFileActions::DeleteSelectedButtonClick() {
    // An action that is already running, or a list with no results, makes the button do nothing.
    if (!FileModeResult() || !CheckFolderNames())
        return;
    // The guard and dialog are skipped when nothing is selected; the count is narrowed to int for
    // the dialogs.
    const int count = static_cast<int>(CountSelected(FForm.State()).Count);
    bool everyCopy = false;
    // The guard comes before the dialog. everyCopy carries a Yes into RunBulkAction so the same
    // question is not asked twice.
    if (count == 0 || !AskGroupGuardFirst(TActionKind::Trash, everyCopy))
        return;
    // 0 is cancel, 1 is trash and any other answer means delete permanently.
    const int choice = ShowDeleteDialog(&FForm, count);
    if (choice == 0)
        return;
    RunBulkAction(choice == 1 ? TActionKind::Trash : TActionKind::Delete, QString(), everyCopy);
}

void TFileActions::MoveSelectedButtonClick() {
    if (!FileModeResult() || !CheckFolderNames())
        return;
    const int count = static_cast<int>(CountSelected(FForm.State()).Count);
    bool everyCopy = false;
    // ShowFor returns 0 on Cancel, which stops the move before any folder is created.
    if (count == 0 || !AskGroupGuardFirst(TActionKind::Move, everyCopy) || FMoveForm->ShowFor(count) == 0)
        return;
    const QString target = FMoveForm->MoveTargetFolder();
    // The target may lie behind a link the user chose (a documents folder elsewhere); the queue
    // follows none, so it gets the folder's real path.
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        ShowMessage(&FForm, QMessageBox::Critical, FormatText(LocalText("DirectoryDoesNotExist"), {target}));
        return;
    }
    // With folder structure kept the kind is MoveTree, otherwise a flat Move into the resolved
    // target.
    RunBulkAction(FMoveForm->PreserveFolderStructure() ? TActionKind::MoveTree : TActionKind::Move,
                  QFileInfo(target).canonicalFilePath(), everyCopy);
}

void TFileActions::RenameSelectedButtonClick() {
    if (!FileModeResult() || !CheckFolderNames())
        return;
    const int count = static_cast<int>(CountSelected(FForm.State()).Count);
    bool everyCopy = false;
    // The guard is planned as RenamePrefix, but its group count does not depend on which affix is
    // chosen later.
    if (count == 0 || !AskGroupGuardFirst(TActionKind::RenamePrefix, everyCopy))
        return;
    const int choice = FRenameForm->ShowFor(count);
    if (choice == 0)
        return;
    // Choice 2 adds a prefix, and choice 1 adds a suffix. The affix text typed in the dialog is
    // passed on as the plan's argument.
    RunBulkAction(choice == 2 ? TActionKind::RenamePrefix : TActionKind::RenameSuffix,
                  FRenameForm->RenameAffix(), everyCopy);
}

void TFileActions::LinkSelectedButtonClick() {
    if (!FileModeResult())
        return;
    const int count = static_cast<int>(CountSelected(FForm.State()).Count);
    bool everyCopy = false;
    if (count == 0 || !AskGroupGuardFirst(TActionKind::HardLink, everyCopy))
        return;
    // The dialog calls this callback each time the link kind or the force box changes. It replans
    // the whole selection and previews it, and OK is enabled only while at least one file can be
    // replaced (Can > 0).
    const int choice = FLinkForm->ShowFor(count, [this](bool hardLink, bool force) {
        const ScanState& state = FForm.State();
        const auto kind = hardLink ? TActionKind::HardLink : TActionKind::Clone;
        const actions::TSharePreview preview =
            actions::PreviewShare(actions::PlanAction(state, state.CompareMode, kind, QString()), force);
        return TLinkForm::TPreviewText{actions::SharePreviewText(preview, hardLink), preview.Can > 0};
    });
    if (choice == 0)
        return;
    // This must be stored before RunBulkAction, because RunPlan reads it when it fills the queue.
    // RunPlan applies it only to hard links.
    FForceMetadata = FLinkForm->ForceMetadata();
    RunBulkAction(choice == 2 ? TActionKind::HardLink : TActionKind::Clone, QString(), everyCopy);
}

bool TFileActions::AskGroupGuard(int groups, bool singleFile) {
    // Zero groups pass without any dialog, so callers can call this unconditionally.
    if (groups == 0)
        return true;
    QString text = singleFile ? LocalText("LastCopyOfGroup")
                              : FormatText(LocalText("GroupsLoseEveryCopy"), {CountToText(groups)});
    // Line breaks in the localized text are normalised to \n for the message box. No is the
    // default button, so pressing Enter never accepts the loss of a whole group.
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    text.replace(u"\r\n"_s, u"\n"_s), QMessageBox::Yes | QMessageBox::No, &FForm);
    box.setObjectName(QString::fromLatin1(GroupGuardName));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool TFileActions::AskGroupGuardFirst(TActionKind kind, bool& accepted) {
    // Which groups lose every copy depends on the selection only, not on what is done to it.
    const ScanState& state = FForm.State();
    const int groups = actions::PlanAction(state, state.CompareMode, kind, QString()).GroupsLosingEveryCopy;
    // For example, 0 groups give accepted=false and a return of true. 3 groups answered Yes give
    // true and true, and 3 groups answered No give false and false.
    accepted = groups > 0 && AskGroupGuard(groups, false);
    return groups == 0 || accepted;
}

bool TFileActions::WaitForActionLock(actions::TActionLock& lock) {
    // A first try that gets Held or Failed skips the wait window entirely.
    actions::TActionLock::TState state = lock.TryAcquire();
    if (state == actions::TActionLock::TState::Busy) {
        // Polled: a flock cannot be waited for together with the window's events.
        QMessageBox wait(QMessageBox::Information, QApplication::applicationDisplayName(),
                         FormatText(LocalText("WaitingForOtherAction"), {actions::HolderText(lock.Holder())}),
                         QMessageBox::Cancel, &FForm);
        wait.setObjectName(QString::fromLatin1(LockWaitName));
        QTimer poll;
        poll.setInterval(100);
        // The lambda holds state and lock by reference. Each poll updates the shared state and
        // refreshes the holder's name, which may change while waiting, or closes the box once the
        // lock is no longer busy.
        connect(&poll, &QTimer::timeout, &wait, [&] {
            state = lock.TryAcquire();
            if (state == actions::TActionLock::TState::Busy)
                wait.setText(
                    FormatText(LocalText("WaitingForOtherAction"), {actions::HolderText(lock.Holder())}));
            else
                wait.done(QMessageBox::Ok);
        });
        poll.start();
        // Pressing Cancel returns from exec with state still Busy, so the function returns false
        // without a further message.
        wait.exec();
        poll.stop();
    }
    // Only a failure explains itself here; a busy lock after Cancel needs no message.
    if (state == actions::TActionLock::TState::Failed)
        ShowMessage(&FForm, QMessageBox::Critical, lock.Error());
    return state == actions::TActionLock::TState::Held;
}

bool TFileActions::OpenLog() {
    const TKestrixSettings& settings = FForm.Settings();
    try {
        // With logging disabled nothing is opened and the action still goes on.
        if (settings.LoggingEnabled)
            FForm.ScanLog().OpenLog(settings.LogDirectory, settings.LogEventMask);
    } catch (const ELogError& e) {
        ShowMessage(&FForm, QMessageBox::Critical, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFileActions::SetWindowBusy(bool busy) {
    FRunning = busy;
    // The result list and every button stay still while files change; the dialogs of the action
    // (owned by the window, not by its central widget) stay usable.
    FForm.SetBusy(busy);
    // Panel 2's text is shown while busy; when idle the status returns to the waiting text.
    FForm.SetStatus(busy ? FForm.StatusPanelText(2) : StatusPanelText("StatusWaiting"));
}

void TFileActions::ShowJournalError(const QString& error) {
    if (!error.isEmpty())
        ShowMessage(&FForm, QMessageBox::Warning, FormatText(LocalText("JournalNotWritten"), {error}));
}

// The selection is counted before the run, because the final report compares files done against
// it. The plan is rebuilt with the real kind and argument, and the guard is asked here only if it
// was not already answered Yes before the dialog.
void TFileActions::RunBulkAction(TActionKind kind, const QString& argument, bool everyCopyAccepted) {
    ScanState& state = FForm.State();
    const int selectedCount = static_cast<int>(CountSelected(state).Count);
    actions::TActionPlan plan = actions::PlanAction(state, state.CompareMode, kind, argument);
    if (plan.GroupsLosingEveryCopy > 0 && !everyCopyAccepted &&
        !AskGroupGuard(plan.GroupsLosingEveryCopy, false))
        return;
    // A Yes from either source makes the plan drop its kept-copy checks for those groups.
    if (plan.GroupsLosingEveryCopy > 0)
        actions::AcceptLosingEveryCopy(plan);
    actions::TActionLock lock(actions::ActionLockPath(FJournalPath));
    // The lock comes before the log, so a lock that is not taken leaves the log unopened and the
    // window untouched.
    if (!WaitForActionLock(lock) || !OpenLog())
        return;
    SetWindowBusy(true);
    FForm.SetStatus(actions::ActionStatusText(kind));
    actions::TActionTally tally;
    QString failure;
    try {
        tally = RunPlan(kind, plan, true, nullptr);
        // Only trashing, deleting and moving take files out of folders, so only those kinds can
        // leave folders empty.
        if ((kind == TActionKind::Trash || kind == TActionKind::Delete || kind == TActionKind::Move ||
             kind == TActionKind::MoveTree) &&
            FForm.Settings().RemoveEmpty)
            RemoveEmptyFolders();
    } catch (const std::exception& e) {
        // The exception is kept instead of rethrown, so the cleanup below always runs before the
        // error is shown.
        failure = QString::fromLocal8Bit(e.what());
    }
    SetWindowBusy(false);
    // Everything after this line runs whether or not the plan threw: the window is made usable,
    // the log closed, and rows, counts and undo state are refreshed.
    lock.Release(); // not held while the report is read
    FForm.SetProgress(100);
    FForm.ScanLog().CloseLog();
    FForm.RepaintResults();
    FForm.CountSelected();
    UpdateUndoButton();
    if (!failure.isEmpty()) {
        ShowMessage(&FForm, QMessageBox::Critical, failure);
        return;
    }
    // For example, 8 files done out of 10 selected. Kinds that share data with a kept copy also
    // report the space reclaimed.
    QString report = actions::FinalReportText(kind, tally.Done, selectedCount);
    if (actions::SharesData(kind))
        report += u'\n' + actions::SpaceReclaimedText(tally.Reclaimed);
    ShowMessage(&FForm, QMessageBox::Information, report);
}

// The queue never asks for confirmation and renames on name collisions; only trashing adds undo
// support. A progress window and per-item questions exist only when `ask` is true. `last` receives
// the outcome of the final item returned.
actions::TActionTally TFileActions::RunPlan(TActionKind kind, const actions::TActionPlan& plan, bool ask,
                                            actions::TItemOutcome* last) {
    using actions::TFileOperationFlag;
    using actions::TProgressDialogFlag;
    ScanState& state = FForm.State();
    actions::TFileOperation queue;
    queue.JournalPath = FJournalPath;
    queue.JournalLimits = actions::JournalLimitsOf(FForm.Settings());
    queue.Trash = Trash;
    queue.Flags = TFileOperationFlag::fofNoConfirmation | TFileOperationFlag::fofNoMinimizeBox |
                  TFileOperationFlag::fofRenameOnCollision;
    if (kind == TActionKind::Trash)
        queue.Flags |= TFileOperationFlag::fofAllowUndo;
    // The force option applies only to hard links, even if it was set by a link dialog whose kind
    // was clone.
    queue.ForceMetadata = FForceMetadata && kind == TActionKind::HardLink;
    queue.DialogFlags =
        TProgressDialogFlag::dlgModal | TProgressDialogFlag::dlgAutoTime | TProgressDialogFlag::dlgNoMinimize;
    for (const actions::TPlannedItem& p : plan.Items)
        queue.AddItem(p.Item);

    std::unique_ptr<TActionProgress> progress;
    if (ask) {
        progress =
            std::make_unique<TActionProgress>(kind, static_cast<int>(plan.Items.size()), plan.Bytes, &FForm);
        // FProgress lets AskItemQuestion parent its question to this window. Being a QPointer, it
        // clears itself when the unique_ptr deletes the window on return.
        FProgress = progress.get();
        // progress is declared after queue, so it is destroyed first and this connection can never
        // reach a destroyed queue.
        connect(progress.get(), &QProgressDialog::canceled, this, [&queue] { queue.Abort(); });
    }
    actions::TActionTally tally;
    actions::TFailureQuestions questions;
    std::size_t next = 0;
    // Rows turn red as their files go, a few times a second.
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    queue.OnItemDone = [&](const actions::TActionItem& item, const actions::TItemOutcome& outcome) {
        // Items come back in the order they were queued.
        const actions::TPlannedItem& planned = plan.Items.at(next++);
        // This marks the row in the scan state and adds to the tally, which is what turns rows red
        // on the next repaint.
        actions::ApplyItemOutcome(state, planned.DupIndex, outcome, tally);
        const actions::TLogLine line = actions::ItemLogLine(kind, item, outcome);
        FForm.ScanLog().LogEvent(line.Event, line.Subject, line.Detail);
        if (last != nullptr)
            *last = outcome;
        if (progress)
            progress->ItemDone(state.DupFiles[planned.DupIndex].Size);
        // Repaints are limited to one every 250 ms; a repaint per item would slow large runs.
        if (sinceRepaint.elapsed() >= 250) {
            FForm.RepaintResults();
            sinceRepaint.restart();
        }
        // Single-file runs return here: they record the outcome through `last` and never ask.
        if (!ask)
            return;
        const actions::TItemQuestion question = questions.QuestionFor(outcome);
        if (question == actions::TItemQuestion::None)
            return;
        // Yes falls to the default branch and simply goes on. Yes to All tells `questions` to stop
        // asking for that kind of question.
        switch (AskItemQuestion(kind, question, item, outcome)) {
        case QMessageBox::Abort:
            queue.Abort();
            break;
        case QMessageBox::YesToAll:
            questions.YesToAll(question);
            break;
        default:
            break;
        }
    };
    // The guard closes the progress window both on return and when PerformOperations throws.
    const auto done = qScopeGuard([&] {
        if (progress)
            progress->close();
    });
    queue.PerformOperations();
    // A journal that could not be written is only warned about; the tally of what was done is
    // still returned.
    ShowJournalError(queue.JournalError());
    return tally;
}

// The result is the QMessageBox button pressed. RunPlan treats Abort and YesToAll specially and
// any other answer as going on.
int TFileActions::AskItemQuestion(TActionKind kind, actions::TItemQuestion question,
                                  const actions::TActionItem& item, const actions::TItemOutcome& outcome) {
    // The question belongs to the progress window and stands above it. The progress window shows
    // now if it has not yet: left to its own timer it would open later, over the question.
    QWidget* parent = &FForm;
    if (FProgress) {
        FProgress->ShowNow();
        if (FProgress->isVisible())
            parent = FProgress.data();
    }
    QMessageBox box(
        QMessageBox::Critical, QApplication::applicationDisplayName(),
        actions::ItemQuestionText(kind, question, item.Source, outcome.Error).replace(u"\r\n"_s, u"\n"_s),
        QMessageBox::Yes | QMessageBox::Abort | QMessageBox::YesToAll, parent);
    box.setObjectName(QString::fromLatin1(ItemQuestionName));
    // Only the cannot-act question carries the outcome's reason as detail text.
    if (question == actions::TItemQuestion::CanNotAct)
        box.setInformativeText(outcome.Reason);
    return box.exec();
}

// Acts on the focused row, not the selection. It therefore checks the row bounds itself instead of
// relying on FileModeResult.
void TFileActions::Deletethisfile1Click() {
    if (FRunning || FForm.ColCompareMode() == TCompareMode::cmOutlook || FForm.SearchRunning())
        return;
    ScanState& state = FForm.State();
    const int focused = FForm.FocusedResultRow();
    if (focused < 0 || focused >= FForm.ResultRowCount())
        return;
    // The visible row is mapped through DupSortList's RealNumber to the file's index in DupFiles.
    const auto dupIndex =
        static_cast<std::size_t>(state.DupSortList[static_cast<std::size_t>(focused)].RealNumber);
    if (state.DupFiles[dupIndex].Deleted)
        return;
    // The guard uses its single-file wording and is planned as Trash, because the group count does
    // not depend on trash or delete.
    if (!AskGroupGuard(actions::PlanSingleFile(state, state.CompareMode, TActionKind::Trash, dupIndex)
                           .GroupsLosingEveryCopy,
                       true))
        return;
    const int choice = ShowDeleteDialog(&FForm, 1);
    if (choice == 0)
        return;
    const TActionKind kind = choice == 1 ? TActionKind::Trash : TActionKind::Delete;
    // The plan is rebuilt with the kind chosen in the dialog.
    actions::TActionPlan plan = actions::PlanSingleFile(state, state.CompareMode, kind, dupIndex);
    if (plan.GroupsLosingEveryCopy > 0) // the guard above was answered Yes
        actions::AcceptLosingEveryCopy(plan);
    // The path is taken before the run and is used only by the messages below.
    const QString path = state.FullPath(state.DupFiles[dupIndex]);
    actions::TItemOutcome outcome;
    QString failure;
    actions::TActionLock lock(actions::ActionLockPath(FJournalPath));
    if (!WaitForActionLock(lock) || !OpenLog())
        return;
    SetWindowBusy(true);
    try {
        // ask=false means no progress window and no per-item questions. The single outcome comes
        // back through &outcome.
        RunPlan(kind, plan, false, &outcome);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    SetWindowBusy(false);
    lock.Release(); // not held while the report is read
    FForm.ScanLog().CloseLog();
    // Only the focused row is repainted, since it is the only row that can have changed.
    FForm.RepaintResultRow(focused);
    FForm.CountSelected();
    UpdateUndoButton();
    // A thrown error wins over the outcome. A missing file gets its own message; any other failure
    // shows the error number and the reason.
    if (!failure.isEmpty())
        ShowMessage(&FForm, QMessageBox::Critical, failure);
    else if (outcome.Succeeded())
        ShowMessage(&FForm, QMessageBox::Information, actions::FinalReportText(kind, 1, 1));
    else if (outcome.Missing)
        ShowMessage(&FForm, QMessageBox::Critical, FormatText(LocalText("CanNotFindFile"), {path}));
    else
        ShowMessage(&FForm, QMessageBox::Critical,
                    FormatText(LocalText("CanNotDeleteFile"), {path, QString::number(outcome.Error)}) +
                        u"\n"_s + outcome.Reason);
}

void TFileActions::RemoveEmptyFolders() {
    // The SkipSysFolders setting is handed to the core's folder sweep.
    actions::RemoveEmptyFolders(FForm.State(), FForm.Settings().SkipSysFolders);
}

void TFileActions::UpdateUndoButton() {
    // A journal of many actions takes a moment to read: the window does not wait for it.
    ++FPendingUndoChecks;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        --FPendingUndoChecks;
        // In e-mail mode the button undoes e-mail actions, which have a journal of their own.
        Q_EMIT UndoAvailable(FForm.ColCompareMode() == TCompareMode::cmOutlook
                                 ? FForm.EmailMode()->Scanner().CanUndo()
                                 : watcher->result());
        // Each watcher is parented to this object and deletes itself after reporting.
        watcher->deleteLater();
    });
    // The path is copied into the worker, so the thread reads no member of this object.
    watcher->setFuture(QtConcurrent::run([path = FJournalPath] {
        QString error;
        const auto list = actions::ListActions(actions::ReadJournal(path, error));
        return std::any_of(list.begin(), list.end(),
                           [](const actions::TJournalAction& a) { return a.Undoable > 0; });
    }));
}

namespace {

// Runs `work` on a worker thread while the window keeps painting; a busy window with `text`
// shows when it lasts. Undo and a long journal cannot be stopped halfway, so it has no Cancel.
template <class Work> auto RunWithBusyWindow(QWidget* parent, const QString& text, Work work) {
    using Result = decltype(work());
    // A range of 0 to 0 gives a busy indicator, and an empty cancel text gives no Cancel button.
    // The 400 ms minimum keeps short reads from flashing a window.
    QProgressDialog busy(text, QString(), 0, 0, parent);
    busy.setObjectName(u"BusyProgress"_s);
    busy.setWindowTitle(QApplication::applicationDisplayName());
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(400);
    busy.setMinimumWidth(320);
    busy.setValue(0);
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    // The connection is made before the future is set, so the finished signal cannot be missed.
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    // The nested loop keeps the window painting while the worker runs. It is entered only if the
    // work has not already ended, and it quits on finished.
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

// Carries the action list and the read error together out of one worker call.
struct TJournalList {
    std::vector<actions::TJournalAction> Actions;
    QString Error;
};

} // namespace

void TFileActions::UndoLastActionButtonClick() {
    // A running search or action makes Undo do nothing, with the same FRunning guard the bulk
    // actions use.
    if (FRunning || FForm.SearchRunning())
        return;
    if (FForm.ColCompareMode() == TCompareMode::cmOutlook)
        return FForm.EmailMode()->UndoLastAction();
    // The window is busy during the journal read so no action starts meanwhile. The read itself
    // takes no lock.
    SetWindowBusy(true);
    const TJournalList list =
        RunWithBusyWindow(&FForm, LocalText("ProgressReadingJournal"), [path = FJournalPath] {
            TJournalList read;
            read.Actions = actions::ListActions(actions::ReadJournal(path, read.Error));
            return read;
        });
    SetWindowBusy(false);
    if (!list.Error.isEmpty()) {
        ShowMessage(&FForm, QMessageBox::Critical, list.Error);
        return;
    }
    // At most 12 lines are listed. Undo goes on only if some line is marked as the next action to
    // undo.
    const auto lines = actions::UndoListLines(list.Actions, 12);
    if (std::none_of(lines.begin(), lines.end(), [](const actions::TUndoListLine& l) { return l.Next; })) {
        ShowMessage(&FForm, QMessageBox::Information, LocalText("NothingToUndo"));
        // The button is refreshed here because it offered an undo that turned out to have nothing
        // to undo.
        UpdateUndoButton();
        return;
    }
    TUndoForm form(lines, &FForm);
    if (form.exec() != QDialog::Accepted)
        return;
    actions::TActionLock lock(actions::ActionLockPath(FJournalPath));
    // Unlike the bulk actions, undo takes the lock without opening the scan log.
    if (!WaitForActionLock(lock))
        return;
    SetWindowBusy(true);
    FForm.SetStatus(u" "_s + LocalText("ProgressRestoringFiles"));
    const actions::TUndoReport report = RunUndoWithProgress(FJournalPath, &FForm);
    SetWindowBusy(false);
    lock.Release(); // not held while the report is read
    // Rows whose files came back are reopened in the scan state; the list is repainted only if at
    // least one changed.
    if (actions::ReopenRestoredRows(FForm.State(), report) > 0)
        FForm.RepaintResults();
    FForm.CountSelected();
    UpdateUndoButton();
    // An error is shown first, and an empty ActionId then means there is no undo report to show.
    if (!report.Error.isEmpty())
        ShowMessage(&FForm, QMessageBox::Warning, report.Error);
    if (report.ActionId.isEmpty())
        return;
    QString text = FormatText(LocalText("NumberOfFilesRestored"),
                              {CountToText(report.Restored), CountToText(report.Planned)});
    if (report.Interrupted)
        text += u"\n\n"_s + LocalText("UndoCancelled");
    if (report.Failed > 0) {
        text += u"\n\n"_s + LocalText("FilesNotRestored");
        int shown = 0;
        // shown counts only unrestored items, so at most ten are listed. For example, with 15
        // failures, the items for shown values 0 to 9 are listed and the other five are left out.
        for (const actions::TUndoItem& item : report.Items)
            if (!item.Restored && shown++ < 10)
                text += u"\n"_s + item.Path + u": "_s + item.Reason;
    }
    ShowMessage(&FForm, report.Failed > 0 ? QMessageBox::Warning : QMessageBox::Information, text);
}

} // namespace kestrix::gui
