#include "actions/fileoperation.h"

#include "actions/itemexecutor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <system_error>
#include <thread>

namespace kestrix::actions {

TFileOperation::TFileOperation(QObject* parent) : QObject(parent) {
}

TFileOperation::~TFileOperation() {
    Clear();
}

void TFileOperation::Clear() {
    FOperationItems.clear();
    FFolderList.clear();
}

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
    const bool hasDest = item.Operation == TOperation::opMoveItem ||
                         item.Operation == TOperation::opCopyItem || item.Operation == TOperation::opNewItem;
    if (AutoCreateDirectories && hasDest && !QFileInfo(item.DestFolder).isDir() &&
        !FFolderList.contains(item.DestFolder))
        FFolderList.append(item.DestFolder);
    FOperationItems.push_back(std::move(item));
}

void TFileOperation::PerformOperations(TGetNextOperationCallback callback) {
    const auto cleanUp = qScopeGuard([this] { Clear(); });
    if (AutoCreateDirectories)
        for (const QString& folder : std::as_const(FFolderList))
            if (!platform::MakeFoldersNoFollow(EncodeFileName(folder)).valid())
                throw std::system_error(errno, std::generic_category(), folder.toStdString());
    FAnyOperationsAborted = false;
    FAbortRequested = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            Work(callback);
        } catch (...) {
            failure = std::current_exception();
        }
        FCaller.Finish();
    });
    FCaller.Run();
    worker.join();
    QCoreApplication::processEvents();
    FAnyOperationsAborted = FAbortRequested;
    if (failure)
        std::rethrow_exception(failure);
}

void TFileOperation::OnCaller(const std::function<void()>& call) {
    FCaller.Call(call);
}

void TFileOperation::Work(const TGetNextOperationCallback& callback) {
    std::vector<TActionItem> items;
    const TGetNextOperationCallback& next = OnGetNextOperation ? OnGetNextOperation : callback;
    if (next) {
        quint32 cookie = 0;
        for (;;) {
            TActionItem item;
            next(*this, item, cookie);
            if (item.Operation == TOperation::opNoMoreItems)
                break;
            if (AutoCreateDirectories && !item.DestFolder.isEmpty())
                platform::MakeFoldersNoFollow(EncodeFileName(item.DestFolder));
            items.push_back(std::move(item));
        }
    } else {
        items = FOperationItems;
    }
    TItemSettings settings;
    settings.ToTrash = Flags.testFlag(TFileOperationFlag::fofAllowUndo);
    settings.RenameOnCollision = Flags.testFlag(TFileOperationFlag::fofRenameOnCollision);
    settings.VerifyBeforeDelete = VerifyBeforeDelete;
    settings.AutoCreateDirectories = AutoCreateDirectories;
    settings.Trash = Trash;
    settings.Abort = &FAbortRequested;
    TActionJournal journal = JournalPath.isEmpty() ? TActionJournal() : TActionJournal(JournalPath);
    FJournalError = journal.Error();
    FLastActionId = NewActionId();
    TItemExecutor executor(settings, journal.IsOpen() ? &journal : nullptr, FLastActionId);

    if (OnStartOperations)
        OnCaller(OnStartOperations);
    const auto total = static_cast<quint32>(items.size());
    quint32 done = 0;
    int lastError = 0;
    for (const TActionItem& item : items) {
        if (FAbortRequested)
            break;
        Pre(item);
        const TItemOutcome outcome = executor.Run(item);
        if (!outcome.Succeeded())
            lastError = outcome.Error;
        Post(item, outcome);
        ++done;
        if (OnUpdateProgress)
            OnCaller([&] { OnUpdateProgress(total, done); });
    }
    if (!journal.Flush() && FJournalError.isEmpty())
        FJournalError = journal.Error();
    if (FJournalError.isEmpty() && !journal.Error().isEmpty())
        FJournalError = journal.Error();
    if (OnFinishOperations)
        OnCaller([&] { OnFinishOperations(lastError); });
}

void TFileOperation::Pre(const TActionItem& item) {
    const quint32 flags = static_cast<quint32>(Flags.toInt());
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        if (OnPreDeleteItem)
            OnCaller([&] { OnPreDeleteItem(flags, item.Source); });
        break;
    case TOperation::opMoveItem:
        if (OnPreMoveItem)
            OnCaller([&] { OnPreMoveItem(flags, item.Source, item.DestFolder, item.NewName); });
        break;
    case TOperation::opCopyItem:
        if (OnPreCopyItem)
            OnCaller([&] { OnPreCopyItem(flags, item.Source, item.DestFolder, item.NewName); });
        break;
    case TOperation::opRenameItem:
        if (OnPreRenameItem)
            OnCaller([&] { OnPreRenameItem(flags, item.Source, item.NewName); });
        break;
    case TOperation::opNewItem:
        if (OnPreNewItem)
            OnCaller([&] { OnPreNewItem(flags, item.DestFolder, item.NewName); });
        break;
    case TOperation::opNoMoreItems:
        break;
    }
}

void TFileOperation::Post(const TActionItem& item, const TItemOutcome& outcome) {
    const quint32 flags = static_cast<quint32>(Flags.toInt());
    const int hr = outcome.Error;
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        if (OnPostDeleteItem)
            OnCaller([&] { OnPostDeleteItem(flags, item.Source, hr, outcome.NewPath); });
        break;
    case TOperation::opMoveItem:
        if (OnPostMoveItem)
            OnCaller([&] {
                OnPostMoveItem(flags, item.Source, item.DestFolder, item.NewName, hr, outcome.NewPath);
            });
        break;
    case TOperation::opCopyItem:
        if (OnPostCopyItem)
            OnCaller([&] {
                OnPostCopyItem(flags, item.Source, item.DestFolder, item.NewName, hr, outcome.NewPath);
            });
        break;
    case TOperation::opRenameItem:
        if (OnPostRenameItem)
            OnCaller([&] { OnPostRenameItem(flags, item.Source, item.NewName, hr, outcome.NewPath); });
        break;
    case TOperation::opNewItem:
        if (OnPostNewItem)
            OnCaller([&] {
                OnPostNewItem(flags, item.DestFolder, item.NewName, item.TempleteName, item.FileAttr, hr,
                              outcome.NewPath);
            });
        break;
    case TOperation::opNoMoreItems:
        break;
    }
    if (OnItemDone)
        OnCaller([&] { OnItemDone(item, outcome); });
}

} // namespace kestrix::actions
