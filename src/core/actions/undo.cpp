/*
 * Finds the newest action in the journal that still has an undoable item and restores its items
 * newest first, with the restore of each item done by TItemUndo. For every item it appends an
 * undone or undo-failed entry, so the next listing or undo sees the result. Afterwards it removes
 * the folders the action made and flushes the journal. It also removes trash information files
 * left by trash items that started but never finished.
 */
#include "core/actions/undo.h"

#include "core/actions/actionitem.h"
#include "core/actions/itemundo.h"
#include "core/actions/pausepoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::actions {

using namespace undo;

namespace {

// Folders the action made go when they are empty and still the ones it made.
void RemoveMadeFolders(const TActionState& action) {
    // Goes newest first so a nested folder is removed before the folder holding it; AT_REMOVEDIR
    // fails on a folder that is not empty, so folders that still hold files stay.
    for (auto it = action.Folders.rbegin(); it != action.Folders.rend(); ++it) {
        const TPlace place = Open(it->Dest);
        struct stat st {};
        // The inode check keeps a folder of the same name that was made by someone else after the
        // action.
        if (StatAt(place, st) && S_ISDIR(st.st_mode) && IsInode(st, it->CreatedDev, it->CreatedIno))
            ::unlinkat(place.Dir.get(), place.Name.constData(), AT_REMOVEDIR);
    }
}

} // namespace

TUndoReport UndoLastAction(const QString& journalPath, const TUndoControl& control) {
    TUndoReport report;
    const std::vector<TJournalEntry> entries = ReadJournal(journalPath, report.Error);
    if (!report.Error.isEmpty())
        return report;
    std::vector<QString> order;
    const auto actions = Fold(entries, order);
    // Scans ids from the last to appear backwards; the outer loop stops at the first action with
    // any undoable item.
    for (auto id = order.rbegin(); id != order.rend() && report.ActionId.isEmpty(); ++id)
        for (const auto& [number, s] : actions.at(*id).Items)
            if (Undoable(s))
                report.ActionId = *id;
    // No undoable action: an empty ActionId with no error tells the caller there is nothing to
    // undo.
    if (report.ActionId.isEmpty())
        return report;
    TActionJournal journal(journalPath);
    if (!journal.IsOpen()) {
        report.Error = journal.Error();
        return report;
    }
    const TActionState& action = actions.at(report.ActionId);
    for (const auto& [number, s] : action.Items)
        report.Planned += Undoable(s);
    // Items are undone in reverse item-number order, the last one first.
    for (auto it = action.Items.rbegin(); it != action.Items.rend(); ++it) {
        const TItemState& s = it->second;
        if (!Undoable(s))
            continue;
        // The items not reached stay as they are, undoable: the next undo goes on with them.
        if (control.Cancel != nullptr && control.Cancel->load()) {
            report.Interrupted = true;
            break;
        }
        TUndoItem item;
        item.Path = PathText(s.Source);
        // An empty reason from TItemUndo means the item was restored.
        item.Reason = TItemUndo(journal, report.ActionId, it->first, s).Run();
        item.Restored = item.Reason.isEmpty();
        item.NothingToRestore = s.Operation == u"clone";
        TJournalEntry entry;
        entry.Action = report.ActionId;
        entry.Item = it->first;
        entry.Operation = s.Operation;
        entry.Source = s.Source;
        entry.Event = item.Restored ? QStringLiteral("undone") : QStringLiteral("undo-failed");
        entry.Reason = item.Reason;
        // Only the first journal write error is kept, and it does not stop the undo.
        if (!journal.Append(entry) && report.Error.isEmpty())
            report.Error = journal.Error();
        (item.Restored ? report.Restored : report.Failed)++;
        report.Items.push_back(item);
        PausePoint("undone");
        if (control.Progress)
            control.Progress(static_cast<int>(report.Items.size()), report.Planned);
    }
    if (!report.Interrupted) // the items still to come may need the folders
        RemoveMadeFolders(action);
    if (!journal.Flush() && report.Error.isEmpty())
        report.Error = journal.Error();
    return report;
}

// Counts each unfinished, not undone item for which RemoveOrphanInfo removed a file; that call
// itself checks that the item is a trash item and that its info file still names the source.
int RemoveOrphanTrashInfo(const std::vector<TJournalEntry>& entries) {
    std::vector<QString> order;
    int removed = 0;
    for (const auto& [id, action] : Fold(entries, order))
        for (const auto& [number, s] : action.Items)
            if (s.Started && s.Outcome.isEmpty() && !s.Undone)
                removed += RemoveOrphanInfo(s);
    return removed;
}

} // namespace kestrix::actions
