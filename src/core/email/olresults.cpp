// Operations on the result of an e-mail scan: regrouping, selections, delete and move, view order.
#include "core/email/olscanner.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrix::email {

// Unbalanced calls are tolerated: the count never stays below zero, and the call that brings it to
// zero regroups once.
void TOlScanner::EndUpdate() {
    if (--FUpdateCount <= 0) {
        FUpdateCount = 0;
        Regroup();
    }
}

// Takes the item out of the sorted view before erasing its owner, so the view holds no freed
// pointer; position is not checked, and no regroup follows.
void TOlScanner::RemoveAt(std::size_t position) {
    TOlMailItem* item = FItems[position].get();
    if (FSortedItems)
        std::erase(*FSortedItems, item);
    FItems.erase(FItems.begin() + std::ptrdiff_t(position));
}

// index counts in the result's own order, not the sorted view; outside a BeginUpdate block the
// groups are rebuilt at once.
void TOlScanner::RemoveItem(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    RemoveAt(std::size_t(index));
    if (FUpdateCount == 0)
        Regroup();
}

// Walks runs of adjacent items with one DupGroup, drops every run left with a single item, and
// numbers the remaining runs 1..N. For example, groups 1,1,2,3,3 become 1,1,2,2 once the lone 2 is
// removed. The totals are then counted anew.
void TOlScanner::Regroup() {
    int group = 0;
    std::size_t start = 0;
    while (start < FItems.size()) {
        std::size_t end = start + 1;
        while (end < FItems.size() && FItems[end]->DupGroup == FItems[end - 1]->DupGroup)
            ++end;
        if (end - start == 1) {
            RemoveAt(start);
            // start is not advanced, because the next item has moved into this position.
            continue;
        }
        ++group;
        for (std::size_t i = start; i < end; ++i)
            FItems[i]->DupGroup = group;
        start = end;
    }
    FTotals = CountGroupTotals(FItems);
}

// The folder comes from a row of the sorted view. The list is walked backward so that erasing
// leaves the unvisited indexes in place, and it regroups even inside an update block.
void TOlScanner::RemoveItemsByFolder(int row, bool subfolders) {
    const QString path = SortedItems(row).Folder->FolderPath;
    for (std::size_t i = FItems.size(); i-- > 0;) {
        const QString& p = FItems[i]->Folder->FolderPath;
        if (subfolders ? p.startsWith(path, Qt::CaseInsensitive) : p.compare(path, Qt::CaseInsensitive) == 0)
            RemoveAt(i);
    }
    Regroup();
}

void TOlScanner::InvertSelection() {
    // Deleted items keep their check state, which the delete paths have set to false.
    for (auto& item : FItems)
        if (!item->Deleted)
            item->Checked = !item->Checked;
}

void TOlScanner::DeselectAll() {
    for (auto& item : FItems)
        item->Checked = false;
}

int TOlScanner::CheckedCount() const {
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& i) { return i->Checked; }));
}

void TOlScanner::SelectAllButThisItemInGroup(int row) {
    // Only the chosen row's group changes: its other members are checked and the chosen one is
    // unchecked.
    TOlMailItem& chosen = SortedItems(row);
    for (auto& item : FItems)
        if (item->DupGroup == chosen.DupGroup)
            item->Checked = item.get() != &chosen;
}

std::vector<TOlFolder*> TOlScanner::FolderSet(int row, bool subfolders) const {
    // With subfolders, the set holds every result folder whose path begins with the row's folder
    // path, ignoring case, and that includes the row's folder.
    TOlFolder* folder = const_cast<TOlScanner*>(this)->SortedItems(row).Folder;
    if (!subfolders)
        return {folder};
    std::vector<TOlFolder*> set;
    for (const auto& f : FFolders)
        if (f->FolderPath.startsWith(folder->FolderPath, Qt::CaseInsensitive))
            set.push_back(f.get());
    return set;
}

// Empty when nothing is picked. Otherwise it holds only the result folders with the picked
// folder's path, so a folder that gave no e-mail matches nothing.
std::vector<TOlFolder*> TOlScanner::CustomFolderSet() {
    std::vector<TOlFolder*> set;
    const TMailFolderPtr chosen = PickFolder();
    if (!chosen)
        return set;
    const QString path = GetFolderPath(*chosen);
    for (const auto& f : FFolders)
        if (f->FolderPath.compare(path, Qt::CaseInsensitive) == 0)
            set.push_back(f.get());
    return set;
}

// Touches only groups with a member in set. With inside, members in the set are checked and the
// rest unchecked; without it, the reverse. Deleted members always end unchecked. Example: in a
// group of A and B inside the set and C outside it, inside checks A and B, while the opposite call
// checks C alone.
void TOlScanner::SelectFolders(const std::vector<TOlFolder*>& set, bool inside) {
    const auto inSet = [&set](const TOlMailItem& item) {
        return std::find(set.begin(), set.end(), item.Folder) != set.end();
    };
    std::size_t start = 0;
    while (start < FItems.size()) {
        std::size_t end = start + 1;
        while (end < FItems.size() && FItems[end]->DupGroup == FItems[start]->DupGroup)
            ++end;
        const auto first = FItems.begin() + std::ptrdiff_t(start);
        const auto last = FItems.begin() + std::ptrdiff_t(end);
        if (std::any_of(first, last, [&](const auto& i) { return inSet(*i); })) {
            bool all = true;
            for (auto it = first; it != last; ++it) {
                (*it)->Checked = (inSet(**it) == inside) && !(*it)->Deleted;
                all = all && (*it)->Checked;
            }
            // When every member got checked, the first is unchecked so one member stays; A, B and
            // C all in the set end with only B and C checked.
            if (inside && all)
                (*first)->Checked = false;
        }
        start = end;
    }
}

void TOlScanner::SelectAllButItemsInFolder(int row, bool subfolders) {
    SelectFolders(FolderSet(row, subfolders), false);
}

void TOlScanner::SelectAllItemsInFolder(int row, bool subfolders) {
    SelectFolders(FolderSet(row, subfolders), true);
}

void TOlScanner::SelectAllButItemsInCustomFolder() {
    SelectFolders(CustomFolderSet(), false);
}
void TOlScanner::SelectAllItemsInCustomFolder() {
    SelectFolders(CustomFolderSet(), true);
}

void TOlScanner::SelectAllButByReceivedTime(bool newest) {
    // Only pointers are sorted, so FItems and the sorted view keep their order. Within a group the
    // order is by received time, and ties keep the result order.
    std::vector<TOlMailItem*> list;
    for (auto& item : FItems)
        list.push_back(item.get());
    std::stable_sort(list.begin(), list.end(), [](const TOlMailItem* a, const TOlMailItem* b) {
        if (a->DupGroup != b->DupGroup)
            return a->DupGroup < b->DupGroup;
        return CompareReceivedTime(a->ReceivedTime, b->ReceivedTime) < 0;
    });
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = start + 1;
        while (end < list.size() && list[end]->DupGroup == list[start]->DupGroup)
            ++end;
        // The kept item is the group's last for newest and its first otherwise; every other member
        // is checked unless deleted.
        const std::size_t kept = newest ? end - 1 : start;
        for (std::size_t i = start; i < end; ++i)
            list[i]->Checked = i != kept && !list[i]->Deleted;
        start = end;
    }
}

TMailItemPtr TOlScanner::LiveItem(int row) {
    TOlMailItem& item = SortedItems(row);
    // The row is looked up by its entry and store identifiers; an item that is not a mail also
    // gives nullptr.
    TMailItemPtr live = Store().GetItemFromID(item.EntryID, item.Folder->StoreID);
    return live && live->IsMail() ? live : nullptr;
}

int TOlScanner::DeleteItem(TOlMailItem& item) {
    // Returns 0 without journaling for an item already deleted, gone from the store, or not a
    // mail.
    if (item.Deleted)
        return 0;
    TMailItemPtr live = Store().GetItemFromID(item.EntryID, item.Folder->StoreID);
    if (!live || !live->IsMail())
        return 0;
    // Intent is written before Delete and Done after it, with the identifier the e-mail has once
    // deleted. If Delete throws, the item stays unmarked and no Done is written.
    std::optional<TMailJournal> journal;
    if (!JournalPath.isEmpty()) {
        journal.emplace(JournalPath);
        journal->Begin(u"delete"_s);
        journal->Intent(item.Folder->StoreID, item.EntryID, item.Folder->EntryID);
    }
    live->Delete();
    item.Deleted = true;
    item.Checked = false;
    if (journal)
        journal->Done(item.Folder->StoreID, item.EntryID, item.Folder->EntryID, live->EntryID());
    return 1;
}

bool TOlScanner::CanUndo() const {
    // Opens the journal anew on each call; false without a journal path.
    return !JournalPath.isEmpty() && !TMailJournal(JournalPath).LastAction().Id.isEmpty();
}

TMailUndoReport TOlScanner::UndoLastAction() {
    TMailJournal journal(JournalPath);
    TMailUndoReport report = UndoLastMailAction(Store(), journal);
    // A put-back e-mail is found among the deleted items by the EntryID it had before the action,
    // which deleting leaves unchanged here. Only the first match is restored for each entry, and
    // its check state and group stay as they were.
    for (const TMailUndoReport::TBack& back : report.Back)
        for (auto& item : FItems)
            if (item->Deleted && item->EntryID == back.Item && item->Folder->StoreID == back.Store) {
                item->Deleted = false;
                item->EntryID = back.Now;
                break;
            }
    return report;
}

int TOlScanner::ActOnChecked(const QString& kind, const std::function<void(TMailItem&)>& action,
                             const QString& skipFolder) {
    // Nothing is touched before its journal line is on disk.
    std::optional<TMailJournal> journal;
    int counted = 0;
    FActionDone = 0;
    int lastReported = -1;
    const std::size_t n = FItems.size();
    for (std::size_t i = 0; i < n; ++i) {
        TOlMailItem& item = *FItems[i];
        // A null skipFolder skips nothing; otherwise items whose folder path equals it, ignoring
        // case, are passed over, since compare is nonzero only for other paths.
        if (item.Checked &&
            (skipFolder.isNull() || item.Folder->FolderPath.compare(skipFolder, Qt::CaseInsensitive))) {
            TMailItemPtr live = Store().GetItemFromID(item.EntryID, item.Folder->StoreID);
            bool mail = false;
            try {
                mail = live && live->IsMail();
            } catch (const TMailItemError&) {
                // Unreadable now: left alone, and the count of those done shows the shortfall.
            }
            if (mail) {
                // The journal and its Begin line are opened at the first e-mail acted on, so a run
                // that finds nothing writes nothing.
                if (!JournalPath.isEmpty() && !journal) {
                    journal.emplace(JournalPath);
                    journal->Begin(kind);
                }
                if (journal)
                    journal->Intent(item.Folder->StoreID, item.EntryID, item.Folder->EntryID);
                // If action throws, the exception leaves here with FActionDone holding the e-mails
                // done before this one. Items acted on are only marked Deleted and stay in the
                // result until CleanResolved.
                action(*live);
                item.Deleted = true;
                item.Checked = false;
                FActionDone = ++counted;
                if (journal)
                    journal->Done(item.Folder->StoreID, item.EntryID, item.Folder->EntryID, live->EntryID());
            }
        }
        // Progress is the share of items examined and is reported only when the integer percent
        // changes; n is at least 1 inside the loop. With n = 3 the calls are 33, 66 and 100.
        const int progress = int((i + 1) * 100 / n);
        if (OnMoveProgress && progress != lastReported) {
            OnMoveProgress(progress);
            lastReported = progress;
        }
    }
    return counted;
}

int TOlScanner::DeleteSelected() {
    return ActOnChecked(
        u"delete"_s, [](TMailItem& live) { live.Delete(); }, QString());
}

int TOlScanner::MoveSelected() {
    const TMailFolderPtr destination = PickFolder();
    // Returns 0 without acting when no folder is picked.
    return destination ? MoveSelected(*destination) : 0;
}

int TOlScanner::MoveSelected(TMailFolder& destination) {
    // E-mails already in the destination are skipped by its folder path.
    return ActOnChecked(
        u"move"_s, [&destination](TMailItem& live) { live.Move(destination); }, GetFolderPath(destination));
}

void TOlScanner::CleanResolved() {
    // The update block makes EndUpdate regroup once, and not at all while an outer block is still
    // open.
    BeginUpdate();
    for (std::size_t i = 0; i < FItems.size();) {
        if (FItems[i]->Deleted)
            RemoveAt(i);
        else
            ++i;
    }
    EndUpdate();
}

// The first sort builds the view from the result order, and later sorts re-sort the existing view.
// Stability keeps the previous order among ties, and an empty result gets no view.
void TOlScanner::Sort(const std::function<int(const TOlMailItem&, const TOlMailItem&)>& comparison) {
    if (FItems.empty())
        return;
    if (!FSortedItems) {
        FSortedItems.emplace();
        for (auto& item : FItems)
            FSortedItems->push_back(item.get());
    }
    std::stable_sort(FSortedItems->begin(), FSortedItems->end(),
                     [&](const TOlMailItem* a, const TOlMailItem* b) { return comparison(*a, *b) < 0; });
}

void TOlScanner::DefaultSort(std::vector<TOlMailItem*>& items) const {
    // Sorts only the caller's vector and leaves the scanner as it is.
    std::stable_sort(items.begin(), items.end(), [](const TOlMailItem* a, const TOlMailItem* b) {
        return GroupOrderCompare(*a, *b) < 0;
    });
}

} // namespace kestrix::email
