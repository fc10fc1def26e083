#pragma once

#include "core/email/olrecords.h"

#include <atomic>
#include <memory>
#include <QString>
#include <vector>

namespace kestrix::email {

// Progress of a scan, called on the scanning thread after every item read.
class TOlScanObserver {
public:
    virtual ~TOlScanObserver() = default;
    virtual void FolderProgress(const QString& /*folderPath*/, int /*index*/, int /*count*/) {}
};

// Keeps only the entries of source that a scan visits: one per path (ignoring case), and with
// subfolders none below another listed folder; in alphabetical order of their paths.
TOlFolderList PrepareFolderList(const TOlFolderList& source, TOlScanOptions options);

// Sorts items with DuplicateKeyCompare, drops every item without a twin, numbers the runs of equal
// items 1..N and orders the result by GroupOrderCompare. Returns the number of groups.
struct TOlGroupTotals {
    int DuplicateGroupCount = 0;
    int DuplicateCount = 0;
    int SizeOriginals = 0; // 32-bit sums that wrap, as the statistics have always done
    int SizeDuplicates = 0;
};
TOlGroupTotals GroupDuplicates(TOlMailItemList& items, TOlScanOptions options);
// The totals of items in group order: each run of one DupGroup is a group, its first item the original.
TOlGroupTotals CountGroupTotals(const TOlMailItemList& items);

// 32-bit signed sum that wraps instead of overflowing.
inline int WrapAdd(int a, int b) {
    return int(std::uint32_t(a) + std::uint32_t(b));
}

// Something a scan passed over: where it is and why, in the user's words.
struct TOlScanNote {
    QString Where;
    QString Why;
};

// What a scan could not read or did not take as an e-mail. Nothing is passed over without a note.
struct TOlScanReport {
    std::vector<TOlScanNote> FoldersNotRead;
    std::vector<TOlScanNote> MessagesNotRead;
    std::vector<TOlScanNote> NotEmails; // meeting items, files that are no message, FIFOs, links
};

// The body of one scan: reads the scan folders of a store of its own and groups the e-mails. Run
// on a worker thread; everything it holds is its own until the scanner takes the result over.
class TOutlookScanThread {
public:
    TOutlookScanThread(const TOlFolderList& scanFolders, const TOlFolderList& excludeFolders,
                       TOlScanOptions options, std::shared_ptr<std::atomic<bool>> stop);

    // Never throws: a failure empties the result and is kept in ErrorMessage.
    void Execute(const TMailStoreFactory& openStore, TOlScanObserver* observer);

    TOlFolderList FScanFolders;
    TOlFolderList FExcludeFolders;
    TOlScanOptions FScanOptions;
    TOlMailItemList FItems;
    TOlFolderList FFolders;
    TOlGroupTotals FTotals;
    int FItemsScanned = 0;
    TOlScanReport Report;
    QString ErrorMessage;   // an error that ended the scan, empty when none
    bool StoreQuit = false; // the store went away during the scan ("Search interrupted.")

private:
    bool Stopped() const { return FStop->load(std::memory_order_relaxed); }
    void ScanFolder(TMailFolder& folder, TOlScanObserver* observer);
    void ScanItem(TMailItem& item, TMailFolder& folder, TOlFolder*& record);
    void Discard();

    std::shared_ptr<std::atomic<bool>> FStop;
};

} // namespace kestrix::email
