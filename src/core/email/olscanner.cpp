/*
 * Runs scans and hands their result to the scanner in the main thread. StartScan puts a
 * TRunningScan on a worker thread. When the body ends, the worker sets Done and queues
 * ScanThreadEnded, whose ScanDone joins the thread and moves the folders, items, totals and report
 * over. CancelScan only raises the shared stop flag and parks the scan in FDetached, so it never
 * blocks. The main thread's store is opened lazily and dropped by a queued Disconnect when it
 * quits.
 */
#include "core/email/olscanner.h"

#include <QMetaObject>
#include <stdexcept>
#include <utility>

namespace kestrix::email {

// Stop is declared before Body, so it is built first and Body receives the live flag; reordering
// these members would hand Body a flag not yet constructed.
struct TOlScanner::TRunningScan {
    TRunningScan(const TOlFolderList& scan, const TOlFolderList& exclude, TOlScanOptions options)
        : Stop(std::make_shared<std::atomic<bool>>(false)), Body(scan, exclude, options, Stop) {}
    std::shared_ptr<std::atomic<bool>> Stop;
    TOutlookScanThread Body;
    std::atomic<bool> Done{false};
    std::thread Thread;
};

TOlScanner::TOlScanner(TMailStoreFactory openStore, QObject* parent)
    : QObject(parent), FOpenStore(std::move(openStore)) {
}

// CancelScan parks any running scan, so every thread still alive is joined here.
TOlScanner::~TOlScanner() {
    CancelScan();
    for (auto& scan : FDetached)
        if (scan->Thread.joinable())
            scan->Thread.join();
}

TMailStore& TOlScanner::Store() {
    if (!FApp) {
        FApp = FOpenStore();
        // The next use opens the store again.
        FApp->SetOnQuit([this] {
            // The reset is queued to this object's thread instead of being done inside the quit
            // callback.
            QMetaObject::invokeMethod(
                this, [this] { Disconnect(); }, Qt::QueuedConnection);
        });
    }
    return *FApp;
}

TMailFolderPtr TOlScanner::PickFolder() {
    return FPicker ? FPicker(Store()) : nullptr;
}

int TOlScanner::AddScanFolder() {
    TMailFolderPtr folder = PickFolder();
    // Gives -1 when nothing is picked, otherwise the index of the copy just appended.
    return folder ? AddScanFolder(TOlFolder(*folder)) : -1;
}

int TOlScanner::AddScanFolder(const TOlFolder& folder) {
    FScanFolders.push_back(std::make_unique<TOlFolder>(folder));
    return int(FScanFolders.size()) - 1;
}

int TOlScanner::AddExcludeFolder() {
    TMailFolderPtr folder = PickFolder();
    return folder ? AddExcludeFolder(TOlFolder(*folder)) : -1;
}

int TOlScanner::AddExcludeFolder(const TOlFolder& folder) {
    FExcludeFolders.push_back(std::make_unique<TOlFolder>(folder));
    return int(FExcludeFolders.size()) - 1;
}

void TOlScanner::RemoveScanFolder(int index) {
    FScanFolders.erase(FScanFolders.begin() + index);
}
void TOlScanner::RemoveExcludeFolder(int index) {
    FExcludeFolders.erase(FExcludeFolders.begin() + index);
}

QStringList TOlScanner::GetScanFolderNames() const {
    QStringList names;
    for (const auto& f : FScanFolders)
        names << f->FolderPath;
    return names;
}

QStringList TOlScanner::GetExcludeFolderNames() const {
    QStringList names;
    for (const auto& f : FExcludeFolders)
        names << f->FolderPath;
    return names;
}

void TOlScanner::StartScan() {
    if (FThread)
        return;
    // Threads stopped earlier and finished since are released here.
    std::erase_if(FDetached, [](const std::shared_ptr<TRunningScan>& s) {
        if (!s->Done.load())
            return false;
        s->Thread.join();
        return true;
    });
    // The body prepares its own copies of the folder lists, so the worker shares no list with the
    // scanner.
    auto scan = std::make_shared<TRunningScan>(FScanFolders, FExcludeFolders, ScanOptions);
    TOlScanObserver* observer = Observer;
    TMailStoreFactory open = FOpenStore;
    FThread = scan;
    // The worker holds a raw pointer to the scan; FThread or FDetached keeps it alive until the
    // thread is joined.
    scan->Thread = std::thread([this, scan = scan.get(), open, observer] {
        scan->Body.Execute(open, observer);
        scan->Done.store(true);
        QMetaObject::invokeMethod(this, "ScanThreadEnded", Qt::QueuedConnection);
    });
}

void TOlScanner::ScanThreadEnded() {
    // A scan cancelled earlier ends no later scan; each scan's own call comes after its flag.
    if (FThread && FThread->Done.load())
        ScanDone(FThread);
}

void TOlScanner::ScanInThisThread() {
    if (FThread)
        return;
    FThread = std::make_shared<TRunningScan>(FScanFolders, FExcludeFolders, ScanOptions);
    FThread->Body.Execute(FOpenStore, Observer);
    // No thread was started here, so ScanDone skips the join.
    ScanDone(FThread);
}

void TOlScanner::CancelScan() {
    if (!FThread)
        return;
    // Execute discards a stopped scan's result, and since no ScanDone follows, OnScanComplete does
    // not fire.
    FThread->Stop->store(true);
    FDetached.push_back(std::move(FThread));
    FThread.reset();
}

void TOlScanner::ScanDone(const std::shared_ptr<TRunningScan>& scan) {
    // Joining first makes every write of the body complete before it is taken over.
    if (scan->Thread.joinable())
        scan->Thread.join();
    // The old view points into the items being replaced.
    FSortedItems.reset();
    TOutlookScanThread& body = scan->Body;
    FFolders = std::move(body.FFolders);
    FItems = std::move(body.FItems);
    FTotals = body.FTotals;
    FItemsScanned = body.FItemsScanned;
    FReport = std::move(body.Report);
    LastError = body.ErrorMessage;
    LastScanStoreQuit = body.StoreQuit;
    FThread.reset();
    if (OnScanComplete)
        OnScanComplete();
}

// Folder records, LastError and the folder lists of the next scan are kept.
void TOlScanner::Clear() {
    FSortedItems.reset();
    FItems.clear();
    FReport = {};
    FTotals = {};
    FItemsScanned = 0;
}

TOlMailItem& TOlScanner::Items(int index) {
    return const_cast<TOlMailItem&>(std::as_const(*this).Items(index));
}

const TOlMailItem& TOlScanner::Items(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *FItems[std::size_t(index)];
}

TOlMailItem& TOlScanner::SortedItems(int index) {
    // Before any Sort the view is the result order itself.
    if (!FSortedItems)
        return Items(index);
    if (index < 0 || std::size_t(index) >= FSortedItems->size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *(*FSortedItems)[std::size_t(index)];
}

} // namespace kestrix::email
