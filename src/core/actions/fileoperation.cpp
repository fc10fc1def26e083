/*
 * Queues file items and runs them on a worker thread while the calling thread serves FCaller's
 * loop. Because of this, every handler (start, pre, post, progress, finish) runs on the calling
 * thread through OnCaller. Work takes the items from a callback or from the queue, opens the
 * journal with its begin record, makes the destination folders, then runs each item through
 * TItemExecutor. Outcomes are gathered and reported in batches after a sync. PerformOperations
 * clears the queue however it leaves, rethrows what the worker threw, and sets
 * FAnyOperationsAborted from the abort flag.
 */
#include "core/actions/fileoperation.h"

#include "core/actions/itemexecutor.h"
#include "core/actions/madefolders.h"

#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <system_error>
#include <thread>

namespace kestrix::actions {

TFileOperation::TFileOperation(QObject* parent) : QObject(parent) {
}

// Drops any items still queued.
TFileOperation::~TFileOperation() {
    Clear();
}

void TFileOperation::Clear() {
    FOperationItems.clear();
}

// Like the other add methods, this only queues an item; nothing is touched until PerformOperations
// runs.
void TFileOperation::CopyItem(const QString& source, const QString& destFolder, const QString& copyName) {
    TActionItem item;
    item.Operation = TOperation::opCopyItem;
    item.Source = source;
    item.DestFolder = destFolder;
    item.NewName = copyName;
    AddItem(std::move(item));
}

void TFileOperation::MoveItem(const QString& source, const QString& destFolder, const QString& newName) {
    TActionItem item;
    item.Operation = TOperation::opMoveItem;
    item.Source = source;
    item.DestFolder = destFolder;
    item.NewName = newName;
    AddItem(std::move(item));
}

void TFileOperation::NewItem(const QString& destFolder, quint32 fileAttr, const QString& newName,
                             const QString& templeteName) {
    TActionItem item;
    item.Operation = TOperation::opNewItem;
    item.DestFolder = destFolder;
    item.NewName = newName;
    item.TempleteName = templeteName;
    item.FileAttr = fileAttr;
    AddItem(std::move(item));
}

void TFileOperation::DeleteItem(const QString& source) {
    TActionItem item;
    item.Operation = TOperation::opDeleteItem;
    item.Source = source;
    AddItem(std::move(item));
}

void TFileOperation::RenameItem(const QString& source, const QString& newName) {
    TActionItem item;
    item.Operation = TOperation::opRenameItem;
    item.Source = source;
    item.NewName = newName;
    AddItem(std::move(item));
}

void TFileOperation::AddItem(TActionItem item) {
    FOperationItems.push_back(std::move(item));
}

void TFileOperation::PerformOperations(TGetNextOperationCallback callback) {
    // The queue is emptied on every exit, including when an exception is rethrown below.
    const auto cleanUp = qScopeGuard([this] { Clear(); });
    FAnyOperationsAborted = false;
    FJournalError.clear();
    std::exception_ptr failure;
    // The worker captures by reference. It writes failure before Finish, and the calling thread
    // reads failure only after join.
    std::thread worker([&] {
        try {
            Work(callback);
        } catch (...) {
            failure = std::current_exception();
        }
        // Finish is reached on both the normal and the exception path; without it Run would never
        // return and join would never be reached.
        FCaller.Finish();
    });
    // Blocks here, running the worker's calls and this thread's events, until the worker calls
    // Finish.
    FCaller.Run();
    worker.join();
    // Gives events posted during the final calls one more chance to run before returning.
    QCoreApplication::processEvents();
    // Reset after the run, not before: an Abort that comes before it (a signal) still counts.
    FAnyOperationsAborted = FAbortRequested.exchange(false);
    if (failure)
        std::rethrow_exception(failure);
}

// Blocks the worker until the call has run on the owner's thread. A handler's exception comes back
// on the worker, ends Work, and is rethrown by PerformOperations.
void TFileOperation::OnCaller(const std::function<void()>& call) {
    FCaller.Call(call);
}

std::vector<TActionItem> TFileOperation::TakeItems(const TGetNextOperationCallback& callback) {
    // The OnGetNextOperation member takes precedence over the callback passed in.
    const TGetNextOperationCallback& next = OnGetNextOperation ? OnGetNextOperation : callback;
    // With neither source set, the queued items are returned as a copy; the queue itself is
    // emptied later by Clear.
    if (!next)
        return FOperationItems;
    std::vector<TActionItem> items;
    quint32 cookie = 0;
    for (;;) {
        TActionItem item;
        // The same cookie, starting at 0, is passed to every call. The loop ends at the first
        // opNoMoreItems item, which is not kept.
        next(*this, item, cookie);
        if (item.Operation == TOperation::opNoMoreItems)
            break;
        items.push_back(std::move(item));
    }
    return items;
}

// The journal is opened and its begin record is on disk before anything is made or touched;
// without it nothing could be undone, so nothing is done.
std::optional<TActionJournal> TFileOperation::OpenJournal(const std::vector<TActionItem>& items) {
    // Without a journal path, or with no items, the run goes on without a journal, and the
    // executor gets a null journal.
    if (JournalPath.isEmpty() || items.empty())
        return std::nullopt;
    TActionJournal journal(JournalPath, JournalLimits);
    TJournalEntry begin;
    begin.Action = FLastActionId;
    begin.Operation = OperationName(items.front().Operation);
    // A delete with fofAllowUndo is run as a trash (settings.ToTrash reads the same flag), so the
    // begin record names it trash.
    if (begin.Operation == u"delete" && Flags.testFlag(TFileOperationFlag::fofAllowUndo))
        begin.Operation = QStringLiteral("trash");
    begin.Count = static_cast<std::int64_t>(items.size());
    // This throws on the worker before any folder is made or any item runs, and PerformOperations
    // rethrows it.
    if (!journal.IsOpen() || !journal.Begin(begin)) {
        // Opening names the journal; a failed write names only the reason.
        QString text = journal.IsOpen() ? QStringLiteral("%1 (\"%2\")").arg(journal.Error(), JournalPath)
                                        : journal.Error();
        text += QStringLiteral(" Nothing was done: without its journal the action could not be undone.");
        throw TJournalFailure(text.toStdString());
    }
    return journal;
}

// Each folder made is journaled, so that undo removes it again when it is left empty.
void TFileOperation::MakeFolders(const std::vector<TActionItem>& items, TActionJournal* journal) const {
    if (!AutoCreateDirectories)
        return;
    // Each destination folder is made once. For example, 100 items moving into /backup lead to a
    // single call.
    QSet<QString> made;
    for (const TActionItem& item : items) {
        if (item.DestFolder.isEmpty() || made.contains(item.DestFolder))
            continue;
        // A folder that cannot be made throws with errno and the folder's path, which ends the
        // whole action before any item runs.
        if (!MakeFoldersJournaled(EncodeFileName(item.DestFolder), journal, FLastActionId, 0).valid())
            throw std::system_error(errno, std::generic_category(), item.DestFolder.toStdString());
        made.insert(item.DestFolder);
    }
}

namespace {

// A batch step of reported events ends at the latest after this long or this many items.
constexpr qint64 ReportIntervalMs = 50;
// Together with ReportIntervalMs, this bounds how many outcomes wait unreported.
constexpr std::size_t ReportItems = 1000;

} // namespace

void TFileOperation::Work(const TGetNextOperationCallback& callback) {
    const std::vector<TActionItem> items = TakeItems(callback);
    // A new id for every run; the journal's begin record, the folder records and the executor all
    // use it.
    FLastActionId = NewActionId();
    std::optional<TActionJournal> journal = OpenJournal(items);
    MakeFolders(items, journal ? &*journal : nullptr);
    TItemSettings settings;
    settings.ToTrash = Flags.testFlag(TFileOperationFlag::fofAllowUndo);
    settings.RenameOnCollision = Flags.testFlag(TFileOperationFlag::fofRenameOnCollision);
    settings.VerifyBeforeDelete = VerifyBeforeDelete;
    settings.ForceMetadata = ForceMetadata;
    settings.AutoCreateDirectories = AutoCreateDirectories;
    settings.Trash = Trash;
    // The executor gets the abort flag itself, so a long item such as a copy can stop partway.
    settings.Abort = &FAbortRequested;
    TItemExecutor executor(settings, journal ? &*journal : nullptr, FLastActionId);

    if (OnStartOperations)
        OnCaller(OnStartOperations);
    const auto total = static_cast<quint32>(items.size());
    quint32 done = 0;
    int lastError = 0;
    std::vector<TUnreported> unreported;
    QElapsedTimer sinceReport;
    sinceReport.start();
    // Syncs first, then hands every waiting outcome to the handlers in one call on the owner's
    // thread. Only successful trash outcomes get the sync warning.
    const auto report = [&] {
        if (unreported.empty())
            return;
        // What the items did is on disk before they are reported.
        if (const int error = executor.Sync(); error != 0)
            for (TUnreported& u : unreported)
                if (u.Outcome.Succeeded() && !u.Outcome.TrashInfo.isEmpty())
                    u.Outcome.Warnings << QStringLiteral("the trash folder could not be written to disk: %1")
                                              .arg(QString::fromLocal8Bit(std::strerror(error)));
        // Without any report handler, nothing is posted, but the sync still happens and the list
        // is still cleared.
        if (HasReportHandler())
            OnCaller([&] {
                for (const TUnreported& u : unreported)
                    Post(*u.Item, u.Outcome, total, u.Done);
            });
        unreported.clear();
        sinceReport.restart();
    };
    for (const TActionItem& item : items) {
        // Abort is checked between items. Items after the abort are neither run nor reported.
        if (FAbortRequested)
            break;
        if (HasPreHandler(item.Operation)) {
            // Waiting outcomes are posted before the pre handler, so the handlers see events in
            // item order.
            report();
            OnCaller([&] { Pre(item); });
        }
        TItemOutcome outcome = executor.Run(item);
        if (!outcome.Succeeded())
            lastError = outcome.Error;
        const bool failed = !outcome.Succeeded();
        // Points into `items`, which stays unchanged for the whole run. Done counts from 1: the
        // third item carries 3.
        unreported.push_back({&item, std::move(outcome), ++done});
        // A report is sent after every item when batching is off, at once after a failure, or once
        // 1000 items or 50 ms have piled up.
        if (!BatchedReports || failed || unreported.size() >= ReportItems ||
            sinceReport.elapsed() >= ReportIntervalMs)
            report();
    }
    // Posts the last partial batch, also after an abort.
    report();
    // Records a journal error both when the flush fails and when an earlier write left an error
    // behind.
    if (journal && (!journal->Flush() || !journal->Error().isEmpty()))
        FJournalError = journal->Error();
    if (OnFinishOperations)
        OnCaller([&] { OnFinishOperations(lastError); });
}

// Clone and link items have no pre handler, so no pre call is made for them.
bool TFileOperation::HasPreHandler(TOperation operation) const {
    switch (operation) {
    case TOperation::opDeleteItem:
        return bool(OnPreDeleteItem);
    case TOperation::opMoveItem:
        return bool(OnPreMoveItem);
    case TOperation::opCopyItem:
        return bool(OnPreCopyItem);
    case TOperation::opRenameItem:
        return bool(OnPreRenameItem);
    case TOperation::opNewItem:
        return bool(OnPreNewItem);
    case TOperation::opCloneItem:
    case TOperation::opLinkItem:
    case TOperation::opNoMoreItems:
        break;
    }
    return false;
}

// True when any post, item-done or progress handler is set; otherwise report skips the call on the
// owner's thread.
bool TFileOperation::HasReportHandler() const {
    return OnPostDeleteItem || OnPostMoveItem || OnPostCopyItem || OnPostRenameItem || OnPostNewItem ||
           OnItemDone || OnUpdateProgress;
}

void TFileOperation::Pre(const TActionItem& item) {
    const quint32 flags = static_cast<quint32>(Flags.toInt());
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        OnPreDeleteItem(flags, item.Source);
        break;
    case TOperation::opMoveItem:
        OnPreMoveItem(flags, item.Source, item.DestFolder, item.NewName);
        break;
    case TOperation::opCopyItem:
        OnPreCopyItem(flags, item.Source, item.DestFolder, item.NewName);
        break;
    case TOperation::opRenameItem:
        OnPreRenameItem(flags, item.Source, item.NewName);
        break;
    case TOperation::opNewItem:
        OnPreNewItem(flags, item.DestFolder, item.NewName);
        break;
    case TOperation::opCloneItem:
    case TOperation::opLinkItem:
    case TOperation::opNoMoreItems:
        break;
    }
}

// The kind's post handler receives Error as hr and the new path. OnItemDone and OnUpdateProgress
// then run for every kind, clone and link included.
void TFileOperation::Post(const TActionItem& item, const TItemOutcome& outcome, quint32 total, quint32 done) {
    const quint32 flags = static_cast<quint32>(Flags.toInt());
    const int hr = outcome.Error;
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        if (OnPostDeleteItem)
            OnPostDeleteItem(flags, item.Source, hr, outcome.NewPath);
        break;
    case TOperation::opMoveItem:
        if (OnPostMoveItem)
            OnPostMoveItem(flags, item.Source, item.DestFolder, item.NewName, hr, outcome.NewPath);
        break;
    case TOperation::opCopyItem:
        if (OnPostCopyItem)
            OnPostCopyItem(flags, item.Source, item.DestFolder, item.NewName, hr, outcome.NewPath);
        break;
    case TOperation::opRenameItem:
        if (OnPostRenameItem)
            OnPostRenameItem(flags, item.Source, item.NewName, hr, outcome.NewPath);
        break;
    case TOperation::opNewItem:
        if (OnPostNewItem)
            OnPostNewItem(flags, item.DestFolder, item.NewName, item.TempleteName, item.FileAttr, hr,
                          outcome.NewPath);
        break;
    case TOperation::opCloneItem:
    case TOperation::opLinkItem:
    case TOperation::opNoMoreItems:
        break;
    }
    if (OnItemDone)
        OnItemDone(item, outcome);
    if (OnUpdateProgress)
        OnUpdateProgress(total, done);
}

TJournalLimits JournalLimitsOf(const TKestrixSettings& settings) {
    // Megabytes become bytes by a shift of 20: for example, 5 becomes 5242880.
    return {settings.JournalDaysToKeep, static_cast<std::int64_t>(settings.JournalMaxSizeMB) << 20};
}

} // namespace kestrix::actions
