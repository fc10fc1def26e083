/*
 * Builds the result of one scan on its own thread and groups duplicate e-mails. The constructor
 * prepares the scan and exclude lists with PrepareFolderList. Execute opens a store of its own,
 * excludes its deleted-items folder, and walks each scan folder through ScanFolder, which reads
 * items from last to first and recurses; ScanItem keeps e-mails and notes the rest. At the end
 * GroupDuplicates keeps only e-mails with a twin and counts the totals, while the shared stop
 * flag, checked throughout, makes a stopped or failed scan keep no result.
 */
#include "core/email/olscanthread.h"

#include <algorithm>
#include <QCollator>

namespace kestrix::email {

TOlFolderList PrepareFolderList(const TOlFolderList& source, TOlScanOptions options) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // order holds source indexes kept sorted by binary insertion under a case-insensitive
    // collator.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const QString& path = source[i]->FolderPath;
        const auto at =
            std::lower_bound(order.begin(), order.end(), path, [&](std::size_t e, const QString& p) {
                return collator.compare(source[e]->FolderPath, p) < 0;
            });
        // A sorted list that ignores duplicates keeps the first of equal paths.
        if (at != order.end() && collator.compare(source[*at]->FolderPath, path) == 0)
            continue;
        order.insert(at, i);
    }
    // Each path is checked against the last kept one, so entries below it are dropped; for
    // example, A, A/B and C keep A and C.
    if (HasOption(options, olSubfolders) && order.size() > 1) {
        std::size_t keep = 0;
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (source[order[i]]->FolderPath.startsWith(source[order[keep]]->FolderPath, Qt::CaseInsensitive))
                continue;
            order[++keep] = order[i];
        }
        order.resize(keep + 1);
    }
    TOlFolderList result;
    result.reserve(order.size());
    for (std::size_t i : order)
        result.push_back(std::make_unique<TOlFolder>(*source[i]));
    return result;
}

TOlGroupTotals GroupDuplicates(TOlMailItemList& items, TOlScanOptions options) {
    // The sort need not keep the order of equal keys, and runs are found by comparing neighbours.
    // Items without a twin stay in items and are freed when kept replaces it. Example: keys x, x,
    // y, z, z, z give group 1 of two and group 2 of three, drop y, and total 2 groups with 3
    // duplicates.
    std::sort(items.begin(), items.end(),
              [options](const auto& a, const auto& b) { return DuplicateKeyCompare(*a, *b, options) < 0; });
    int group = 0;
    TOlMailItemList kept;
    std::size_t start = 0;
    while (start < items.size()) {
        std::size_t end = start + 1;
        while (end < items.size() && DuplicateKeyCompare(*items[end - 1], *items[end], options) == 0)
            ++end;
        if (end - start > 1) {
            ++group;
            for (std::size_t i = start; i < end; ++i) {
                items[i]->DupGroup = group;
                kept.push_back(std::move(items[i]));
            }
        }
        start = end;
    }
    const TOlGroupTotals totals = CountGroupTotals(kept); // before the sort: the original leads its group
    // The tolerance on times makes this order not strictly weak; a merge sort stays in bounds.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return GroupOrderCompare(*a, *b) < 0; });
    items = std::move(kept);
    return totals;
}

TOlGroupTotals CountGroupTotals(const TOlMailItemList& items) {
    // Each run start counts as a group and adds to the originals' size, and every other item
    // counts as a duplicate; an empty list gives zeros.
    TOlGroupTotals totals;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 0 || items[i]->DupGroup != items[i - 1]->DupGroup) {
            ++totals.DuplicateGroupCount;
            totals.SizeOriginals = WrapAdd(totals.SizeOriginals, items[i]->Size);
        } else {
            ++totals.DuplicateCount;
            totals.SizeDuplicates = WrapAdd(totals.SizeDuplicates, items[i]->Size);
        }
    }
    return totals;
}

TOutlookScanThread::TOutlookScanThread(const TOlFolderList& scanFolders, const TOlFolderList& excludeFolders,
                                       TOlScanOptions options, std::shared_ptr<std::atomic<bool>> stop)
    : FScanFolders(PrepareFolderList(scanFolders, options)),
      FExcludeFolders(PrepareFolderList(excludeFolders, options)), FScanOptions(options),
      FStop(std::move(stop)) {
}

// ErrorMessage and StoreQuit are kept.
void TOutlookScanThread::Discard() {
    FItems.clear();
    FFolders.clear();
    FTotals = {};
    FItemsScanned = 0;
    Report = {};
}

void TOutlookScanThread::Execute(const TMailStoreFactory& openStore, TOlScanObserver* observer) {
    try {
        std::unique_ptr<TMailStore> store = openStore();
        // A store that quits raises the stop flag, so the scan winds down and its result is
        // discarded.
        store->SetOnQuit([this] {
            StoreQuit = true;
            FStop->store(true);
        });
        store->SetBodyNeeded(HasOption(FScanOptions, olBody) || HasOption(FScanOptions, olBodySize));
        if (TMailFolderPtr deleted = store->GetDefaultFolder(TDefaultFolder::olFolderDeletedItems))
            FExcludeFolders.push_back(std::make_unique<TOlFolder>(*deleted));
        for (const auto& folder : FScanFolders) {
            if (Stopped())
                break;
            // A scan folder the store no longer finds is skipped without a note.
            if (TMailFolderPtr live = store->GetFolderFromID(folder->EntryID, folder->StoreID))
                ScanFolder(*live, observer);
        }
        if (!Stopped()) {
            // Counts the e-mails read before the lone ones are dropped.
            FItemsScanned = int(FItems.size());
            FTotals = GroupDuplicates(FItems, FScanOptions);
        }
        // The callback is cleared before the store is destroyed on leaving the try block.
        store->SetOnQuit({});
        if (Stopped())
            Discard();
    } catch (const std::exception& e) {
        ErrorMessage = QString::fromStdString(e.what());
        Discard();
    }
}

void TOutlookScanThread::ScanItem(TMailItem& item, TMailFolder& folder, TOlFolder*& record) {
    try {
        if (!item.IsMail()) {
            Report.NotEmails.push_back({item.Location(), item.NotMailReason()});
            return;
        }
        auto mail = std::make_unique<TOlMailItem>(item, nullptr);
        // The folder's record is created at its first e-mail and shared with its later ones
        // through record, so folders without e-mails get none.
        if (!record)
            record = FFolders.emplace_back(std::make_unique<TOlFolder>(folder)).get();
        mail->Folder = record;
        FItems.push_back(std::move(mail));
    } catch (const TMailItemError& e) {
        // This message alone; a lost store is no item's fault and ends the scan.
        Report.MessagesNotRead.push_back({item.Location(), e.Message()});
    }
}

void TOutlookScanThread::ScanFolder(TMailFolder& folder, TOlScanObserver* observer) {
    const QString path = GetFolderPath(folder);
    // A prefix match on the path skips an excluded folder and everything below it.
    for (const auto& excluded : FExcludeFolders)
        if (path.startsWith(excluded->FolderPath))
            return;
    std::unique_ptr<TMailItems> items;
    try {
        items = folder.Items();
    } catch (const TMailFolderError& e) {
        Report.FoldersNotRead.push_back({path, e.Message()});
    }
    // A folder whose items could not be listed still has its subfolders visited.
    if (items) {
        const int count = items->Count();
        TOlFolder* record = nullptr;
        int index = 0;
        for (TMailItemPtr item = items->GetLast(); item && !Stopped(); ++index) {
            ScanItem(*item, folder, record);
            // After a stop, the next item is not fetched and no progress is reported.
            if (!Stopped()) {
                item = items->GetPrevious();
                if (observer)
                    observer->FolderProgress(path, index, count);
            }
        }
    }
    if (!HasOption(FScanOptions, olSubfolders) || Stopped())
        return;
    std::unique_ptr<TMailFolders> subfolders;
    try {
        subfolders = folder.Folders();
    } catch (const TMailFolderError& e) {
        // Once per folder: its messages may have failed for the same reason.
        if (items)
            Report.FoldersNotRead.push_back({path, e.Message()});
        return;
    }
    // Subfolders are walked from last to first, like the items.
    for (TMailFolderPtr sub = subfolders->GetLast(); sub && !Stopped(); sub = subfolders->GetPrevious())
        ScanFolder(*sub, observer);
}

} // namespace kestrix::email
