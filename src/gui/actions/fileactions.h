#pragma once

#include "core/actions/actionlock.h"
#include "core/actions/actionoutcome.h"
#include "core/actions/trash.h"

#include <QObject>
#include <QPointer>

namespace kestrix::gui {

class TActionProgress;
class TMainForm;
class TMoveForm;
class TRenameForm;
class TLinkForm;

// The file actions of the result list: Delete Selected, Move to Folder, Rename Selected, Delete
// this file and Undo Last Action. The dialogs ask; the queue of the core acts, verifying each
// file against the search and writing the journal; this class joins them to the window (status,
// progress, per-file questions, resolved rows, the scan log, the final report).
class TFileActions : public QObject {
    Q_OBJECT

public:
    TFileActions(TMainForm& form, QString journalPath);

    TMoveForm* MoveForm() const { return FMoveForm; }
    TRenameForm* RenameForm() const { return FRenameForm; }
    TLinkForm* LinkForm() const { return FLinkForm; }
    QString JournalPath() const { return FJournalPath; }
    // The trash the deletes use (tests keep it in their own folders).
    actions::TTrashEnv Trash = actions::DefaultTrashEnv();
    // An action or an undo is running: the window must not close or start another.
    bool Running() const { return FRunning; }
    // The progress window of the running action, when there is one.
    TActionProgress* Progress() const;

    void DeleteSelectedButtonClick();
    void MoveSelectedButtonClick();
    void RenameSelectedButtonClick();
    // Replace with Links: clone or hard link the selected files to a kept copy of their group.
    void LinkSelectedButtonClick();
    void Deletethisfile1Click();
    void UndoLastActionButtonClick();
    // Enabled while the journal holds an action that can be undone; the journal is read on a
    // worker thread.
    void UpdateUndoButton();
    // Says at once whether Undo can be offered (e-mail mode knows without reading a journal).
    void SetUndoAvailable(bool available) { Q_EMIT UndoAvailable(available); }
    bool UndoButtonUpToDate() const { return FPendingUndoChecks == 0; }

    // Linux accepts every folder name the shell of old refused (trailing blank or period, device
    // names), so no file is ever left out here.
    bool CheckFolderNames() const { return true; }
    void RemoveEmptyFolders();

Q_SIGNALS:
    // Whether the journal holds an action that can be undone, each time it has been read.
    void UndoAvailable(bool available);

private:
    bool FileModeResult() const;
    // The whole-group guard for `groups` groups whose every copy is chosen: true to go on (the
    // plan then gives up its kept-copy checks for those groups), false when the user said No.
    bool AskGroupGuard(int groups, bool singleFile);
    // The guard for the current selection, asked before the action's own dialog and confirmations;
    // `accepted`: there were such groups and the answer was Yes.
    bool AskGroupGuardFirst(actions::TActionKind kind, bool& accepted);
    // Takes the per-user action lock; while another process holds it, a window names that
    // process and waits (Cancel gives up). False when not taken (after saying why).
    bool WaitForActionLock(actions::TActionLock& lock);
    // The common frame of the bulk actions once the dialog has been answered; `everyCopyAccepted`:
    // the whole-group guard was asked already and answered Yes.
    void RunBulkAction(actions::TActionKind kind, const QString& argument, bool everyCopyAccepted);
    // Runs the plan through the queue; per-item questions when `ask`. Throws what the queue throws.
    actions::TActionTally RunPlan(actions::TActionKind kind, const actions::TActionPlan& plan, bool ask,
                                  actions::TItemOutcome* last);
    // Yes, Abort or Yes to All for a failed item.
    int AskItemQuestion(actions::TActionKind kind, actions::TItemQuestion question,
                        const actions::TActionItem& item, const actions::TItemOutcome& outcome);
    // False (after saying why) when the log cannot be opened: the action does not start.
    bool OpenLog();
    void SetWindowBusy(bool busy);
    void ShowJournalError(const QString& error);

    TMainForm& FForm;
    QString FJournalPath;
    TMoveForm* FMoveForm;
    TRenameForm* FRenameForm;
    TLinkForm* FLinkForm;
    bool FForceMetadata = false; // of the link action being run
    QPointer<TActionProgress> FProgress;
    bool FRunning = false;
    int FPendingUndoChecks = 0;
};

inline constexpr char ItemQuestionName[] = "ItemQuestion";
inline constexpr char GroupGuardName[] = "GroupGuardQuestion";
inline constexpr char LockWaitName[] = "ActionLockWait";

} // namespace kestrix::gui
