#pragma once

// Our file-operation queue: operations are queued (or handed out one by one by a callback) and
// run on a worker thread by PerformOperations, while the caller's thread keeps processing its
// events. The Pre/Post events and UpdateProgress run on the caller's thread, the worker waiting
// for them (see BatchedReports). Of the flags, fofAllowUndo (delete into the trash) and fofRenameOnCollision
// take effect here; the others are accepted for the shape of the queue and change nothing on Linux (the
// progress window and questions belong to the caller).

#include "core/actions/actionitem.h"
#include "core/actions/actionjournal.h"
#include "core/actions/callerloop.h"
#include "core/settings/settings.h"

#include <atomic>
#include <functional>
#include <optional>
#include <QFlags>
#include <QObject>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace kestrix::actions {

enum class TFileOperationFlag : quint32 {
    fofSilent = 0x4,
    fofRenameOnCollision = 0x8,
    fofNoConfirmation = 0x10,
    fofAllowUndo = 0x40,
    fofFilesOnly = 0x80,
    fofNoConfirmMkDir = 0x200,
    fofNoErrorUI = 0x400,
    fofNoCopySecurityAttribs = 0x800,
    fofNoRecursion = 0x1000,
    fofNoConnectedElements = 0x2000,
    fofWantNukeWarning = 0x4000,
    fofNoSkipJunctions = 0x10000,
    fofPreferHardLink = 0x20000,
    fofShowElevationPrompt = 0x40000,
    fofEarlyFailure = 0x100000,
    fofPreserveFileExtensions = 0x200000,
    fofKeepNewerFile = 0x400000,
    fofNoCopyHooks = 0x800000,
    fofNoMinimizeBox = 0x1000000,
    fofMoveACLSAcrossVolumes = 0x2000000,
    fofDontDisplaySourcePath = 0x4000000,
    fofDontDisplayDestPath = 0x8000000,
    fofRequireElevation = 0x10000000,
    fofCopyAsDownload = 0x40000000,
    fofDontDisplayLocations = 0x80000000,
};
Q_DECLARE_FLAGS(TFileOperationFlags, TFileOperationFlag)

enum class TProgressDialogFlag : quint32 {
    dlgNormal = 0,
    dlgModal = 0x1,
    dlgAutoTime = 0x2,
    dlgNoTime = 0x4,
    dlgNoMinimize = 0x8,
    dlgNoProgressBar = 0x10,
    dlgMarqueProgress = 0x20,
    dlgNoCancel = 0x40,
    dlgEnablePause = 0x80,
    dlgAllowUndo = 0x100,
    dlgDontDisplaySourcePath = 0x200,
    dlgDontDisplayDestPath = 0x400,
    dlgNoMultiDayEstimates = 0x800,
    dlgDontDisplayLocations = 0x1000,
};
Q_DECLARE_FLAGS(TProgressDialogFlags, TProgressDialogFlag)

// The journal of an action could not be opened or begun; nothing was touched.
class TJournalFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFileOperation : public QObject {
public:
    // Fills `item` with the next operation (opNoMoreItems ends); `cookie` is kept between calls.
    // Runs on the worker thread.
    using TGetNextOperationCallback =
        std::function<void(TFileOperation& sender, TActionItem& item, quint32& cookie)>;

    explicit TFileOperation(QObject* parent = nullptr);
    ~TFileOperation() override;

    bool AutoCreateDirectories = true;
    TFileOperationFlags Flags;
    TProgressDialogFlags DialogFlags;
    bool VerifyBeforeDelete = true;
    bool ForceMetadata = false; // see TItemSettings
    TTrashEnv Trash = DefaultTrashEnv();
    QString JournalPath; // empty: no journal
    // false: each item's Post, ItemDone and progress events run, the worker waiting, before the
    // next item starts. true: those of items that succeeded are handed over together, in order,
    // every 50 ms (or 1000 items) once what they did is on disk, so the worker does not wait for
    // the caller's thread per item; a failed item is reported with those before it before the
    // next item starts, so a handler that stops the run on a failure (a question) stops it there.
    // A Pre event always runs, with everything before it reported, before its item.
    bool BatchedReports = false;
    TJournalLimits JournalLimits;
    TGetNextOperationCallback OnGetNextOperation;

    // Events, run on the caller's thread. Result codes: 0 success, else TItemOutcome::Error.
    std::function<void()> OnStartOperations;
    std::function<void(int hrResult)> OnFinishOperations;
    std::function<void(quint32 flags, const QString& item, const QString& newName)> OnPreRenameItem;
    std::function<void(quint32 flags, const QString& item, const QString& newName, int hr,
                       const QString& newlyCreated)>
        OnPostRenameItem;
    std::function<void(quint32 flags, const QString& item, const QString& destFolder, const QString& newName)>
        OnPreMoveItem;
    std::function<void(quint32 flags, const QString& item, const QString& destFolder, const QString& newName,
                       int hr, const QString& newlyCreated)>
        OnPostMoveItem;
    std::function<void(quint32 flags, const QString& item, const QString& destFolder, const QString& newName)>
        OnPreCopyItem;
    std::function<void(quint32 flags, const QString& item, const QString& destFolder, const QString& newName,
                       int hr, const QString& newlyCreated)>
        OnPostCopyItem;
    std::function<void(quint32 flags, const QString& item)> OnPreDeleteItem;
    std::function<void(quint32 flags, const QString& item, int hr, const QString& newlyCreated)>
        OnPostDeleteItem;
    std::function<void(quint32 flags, const QString& destFolder, const QString& newName)> OnPreNewItem;
    std::function<void(quint32 flags, const QString& destFolder, const QString& newName,
                       const QString& templateName, quint32 fileAttributes, int hr, const QString& newItem)>
        OnPostNewItem;
    std::function<void(quint32 workTotal, quint32 workSoFar)> OnUpdateProgress;
    // Beyond the shell's events: every item's full outcome (reason texts, missing files).
    std::function<void(const TActionItem& item, const TItemOutcome& outcome)> OnItemDone;

    void CopyItem(const QString& source, const QString& destFolder, const QString& copyName = {});
    void MoveItem(const QString& source, const QString& destFolder, const QString& newName = {});
    void NewItem(const QString& destFolder, quint32 fileAttr, const QString& newName,
                 const QString& templeteName = {});
    void DeleteItem(const QString& source);
    void RenameItem(const QString& source, const QString& newName);
    // Queues a fully described item (expected stamp, kept copies).
    void AddItem(TActionItem item);
    void Clear();

    // Runs the queue (or the callback) and returns when every item is done or the run was
    // aborted. Throws TJournalFailure, before anything is touched, when the journal cannot be
    // opened or its begin record cannot be written; std::system_error when a folder of the queue
    // cannot be created (before any item).
    void PerformOperations(TGetNextOperationCallback callback = {});
    // Thread-safe and async-signal-safe; the item in progress finishes or is rolled back (a long
    // copy stops), no further item starts. Called before PerformOperations, no item starts.
    void Abort() { FAbortRequested = true; }
    bool AnyOperationsAborted() const { return FAnyOperationsAborted; }
    QString LastActionId() const { return FLastActionId; }
    QString JournalError() const { return FJournalError; }

private:
    void Work(const TGetNextOperationCallback& callback);
    std::vector<TActionItem> TakeItems(const TGetNextOperationCallback& callback);
    std::optional<TActionJournal> OpenJournal(const std::vector<TActionItem>& items);
    void MakeFolders(const std::vector<TActionItem>& items, TActionJournal* journal) const;
    void OnCaller(const std::function<void()>& call);
    bool HasPreHandler(TOperation operation) const;
    bool HasReportHandler() const;
    // The item's events; on the caller's thread.
    void Pre(const TActionItem& item);
    void Post(const TActionItem& item, const TItemOutcome& outcome, quint32 total, quint32 done);

    // An item done whose events the caller has not had yet.
    struct TUnreported {
        const TActionItem* Item;
        TItemOutcome Outcome;
        quint32 Done; // items done with it, for the progress
    };

    std::vector<TActionItem> FOperationItems;
    std::atomic<bool> FAbortRequested{false};
    TCallerLoop FCaller;
    bool FAnyOperationsAborted = false;
    QString FLastActionId;
    QString FJournalError;
};

} // namespace kestrix::actions

namespace kestrix::actions {
// The journal's limits as the settings give them.
TJournalLimits JournalLimitsOf(const TKestrixSettings& settings);
} // namespace kestrix::actions

Q_DECLARE_OPERATORS_FOR_FLAGS(kestrix::actions::TFileOperationFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(kestrix::actions::TProgressDialogFlags)
