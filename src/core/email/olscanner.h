#pragma once

#include "core/email/mailjournal.h"
#include "core/email/olscanthread.h"
#include "core/scan/scanobserver.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QStringList>
#include <thread>
#include <vector>

namespace kestrix::email {

// The e-mail scanner: the folder lists of the next scan, the scan on a worker thread, and the
// result with its statistics. Lives in the main thread; the result is handed over there.
class TOlScanner : public QObject {
    Q_OBJECT

public:
    explicit TOlScanner(TMailStoreFactory openStore, QObject* parent = nullptr);
    ~TOlScanner() override; // stops a running scan and waits for it

    // The store of the main thread (opened on first use).
    TMailStore& Store();
    void Disconnect() { FApp.reset(); }
    void SetFolderPicker(TFolderPicker picker) { FPicker = std::move(picker); }
    TMailFolderPtr PickFolder();

    int AddScanFolder();
    int AddScanFolder(const TOlFolder& folder);
    int AddExcludeFolder();
    int AddExcludeFolder(const TOlFolder& folder);
    void RemoveScanFolder(int index);
    void RemoveExcludeFolder(int index);
    void ClearScanFolders() { FScanFolders.clear(); }
    void ClearExcludeFolders() { FExcludeFolders.clear(); }
    QStringList GetScanFolderNames() const;
    QStringList GetExcludeFolderNames() const;
    int ScanFolderCount() const { return int(FScanFolders.size()); }
    int ExcludeFolderCount() const { return int(FExcludeFolders.size()); }

    void StartScan();
    // Runs a whole scan in the calling thread and takes its result over (no event loop needed).
    void ScanInThisThread();
    void CancelScan();
    bool Scanning() const { return FThread != nullptr; }
    void Clear();

    TOlScanOptions ScanOptions = DefaultScannerOptions;
    // Fired in the main thread after a scan that was not cancelled has ended.
    std::function<void()> OnScanComplete;
    // Progress, called on the scanning thread.
    TOlScanObserver* Observer = nullptr;
    // An error that ended the last scan (its result is empty), or "" when none.
    QString LastError;
    bool LastScanStoreQuit = false;

    int Count() const { return int(FItems.size()); }
    TOlMailItem& Items(int index);
    const TOlMailItem& Items(int index) const;
    TOlMailItem& SortedItems(int index);
    const TOlFolderList& Folders() const { return FFolders; }
    int DuplicateGroupCount() const { return FTotals.DuplicateGroupCount; }
    int DuplicateCount() const { return FTotals.DuplicateCount; }
    int ItemsScanned() const { return FItemsScanned; }
    // What the last scan could not read or did not take as an e-mail.
    const TOlScanReport& ScanReport() const { return FReport; }
    int SizeOriginals() const { return FTotals.SizeOriginals; }
    int SizeDuplicates() const { return FTotals.SizeDuplicates; }
    // The counters as the statistics band shows them, in the file modes' shape.
    TScanStatistics Statistics() const {
        return {ItemsScanned(), FTotals.DuplicateGroupCount, FTotals.DuplicateCount, FTotals.SizeOriginals,
                FTotals.SizeDuplicates};
    }

    // Operations on the result.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void RemoveItem(int index);
    void RemoveItemsByFolder(int row, bool subfolders);
    void InvertSelection();
    void SelectAllButThisItemInGroup(int row);
    void SelectAllButItemsInFolder(int row, bool subfolders);
    void SelectAllItemsInFolder(int row, bool subfolders);
    void SelectAllButItemsInCustomFolder();
    void SelectAllItemsInCustomFolder();
    void SelectAllButByReceivedTime(bool newest);
    void DeselectAll();
    // Returns 1 when the e-mail is now deleted.
    int DeleteItem(TOlMailItem& item);
    int DeleteSelected();
    int MoveSelected();
    int MoveSelected(TMailFolder& destination);
    // How many e-mails the last delete or move had done, also when it ended by an error.
    int LastActionDone() const { return FActionDone; }
    // The e-mail action journal; "" journals nothing (and nothing can be undone).
    QString JournalPath;
    // Whether the journal holds an action to undo, and undoing it: the e-mails put back are open
    // again in the result, under the identifiers they have now.
    bool CanUndo() const;
    TMailUndoReport UndoLastAction();
    void Sort(const std::function<int(const TOlMailItem&, const TOlMailItem&)>& comparison);
    void DefaultSort(std::vector<TOlMailItem*>& items) const;
    int CheckedCount() const;
    // Removes every deleted e-mail from the result and regroups once.
    void CleanResolved();
    // The live e-mail of a row, or nullptr when the store no longer has it.
    TMailItemPtr LiveItem(int row);
    std::function<void(int)> OnMoveProgress;

private:
    struct TRunningScan;
    // Queued by name from the scan's thread, so that the call carries no data of that thread: what
    // the scan wrote reaches this thread through its Done flag alone.
    Q_INVOKABLE void ScanThreadEnded();
    void ScanDone(const std::shared_ptr<TRunningScan>& scan);
    void Regroup();
    void RemoveAt(std::size_t position);
    std::vector<TOlFolder*> FolderSet(int row, bool subfolders) const;
    std::vector<TOlFolder*> CustomFolderSet();
    void SelectFolders(const std::vector<TOlFolder*>& set, bool inside);
    // Runs action on every checked e-mail (not in skipFolder) that the store still has; returns how many.
    int ActOnChecked(const QString& kind, const std::function<void(TMailItem&)>& action,
                     const QString& skipFolder);

    TMailStoreFactory FOpenStore;
    std::unique_ptr<TMailStore> FApp;
    TFolderPicker FPicker;
    TOlFolderList FScanFolders;
    TOlFolderList FExcludeFolders;
    TOlFolderList FFolders;
    TOlMailItemList FItems;
    std::optional<std::vector<TOlMailItem*>> FSortedItems;
    std::shared_ptr<TRunningScan> FThread;
    std::vector<std::shared_ptr<TRunningScan>> FDetached;
    int FUpdateCount = 0;
    int FActionDone = 0;
    TOlGroupTotals FTotals;
    int FItemsScanned = 0;
    TOlScanReport FReport;
};

} // namespace kestrix::email
