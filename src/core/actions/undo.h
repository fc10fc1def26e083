#pragma once

// Undo from the action journal: trashed files come back from the trash (their .trashinfo goes),
// moved and renamed files go back to their old place; nothing is ever renamed over a file that
// now occupies the old place. Each item is settled from its events and what is on disk, so an
// action that was killed or cut by a power loss at any step comes back too: a source under its
// private name goes back to its name; a copy the action made is removed only while it is the
// inode the action recorded and the source is complete, and is moved back when it is the only
// copy. A file is never taken for another because its bytes are the same. An item that cannot
// be restored is recorded as such (final), so the next undo goes on to the action before.

#include "core/actions/actionjournal.h"

#include <atomic>
#include <functional>
#include <QString>
#include <vector>

namespace kestrix::actions {

struct TJournalAction {
    QString Id;
    QString Operation; // of its begin record or first item
    QString Time;      // of its first line
    int Items = 0;
    int Done = 0;
    int Failed = 0;
    int Unfinished = 0; // started, no outcome: a crash
    int Undone = 0;
    int Undoable = 0;   // items an undo would still act on
    int Lost = 0;       // of those, done items no longer found where the action left them
    int UndoFailed = 0; // items an undo could not restore (final)
    QString Reason;     // why (a part of) the action cannot be undone
};

enum class TUndoState { Can, Partly, Cannot };
TUndoState StateOf(const TJournalAction& action);
// "can be undone", "partly: …" or "cannot be undone (…)".
QString UndoStateText(const TJournalAction& action);

// The actions of a journal, oldest first; looks on disk whether the files of done items are
// still where the action left them.
std::vector<TJournalAction> ListActions(const std::vector<TJournalEntry>& entries);

struct TUndoItem {
    QString Path; // the old place
    bool Restored = false;
    QString Reason;                // when not restored
    bool NothingToRestore = false; // a clone: the file never changed for a reader
};

struct TUndoReport {
    QString ActionId; // empty: nothing to undo
    std::vector<TUndoItem> Items;
    int Planned = 0; // items the undo set out to restore
    int Restored = 0;
    int Failed = 0;
    bool Interrupted = false; // stopped before the items not in Items (they stay undoable)
    QString Error;            // the journal could not be read or written
};

// What an undo tells while it runs, and how it learns that it is to stop: Progress runs after
// each item (on the undo's thread); once Cancel is set, the item in hand is finished and no other
// is started, the rest stays for the next undo.
struct TUndoControl {
    std::function<void(int done, int total)> Progress;
    const std::atomic<bool>* Cancel = nullptr;
};

// Undoes the newest action that can be undone.
TUndoReport UndoLastAction(const QString& journalPath, const TUndoControl& control = {});

// Trash information files of unfinished trash items whose file never reached the trash (a kill
// between the two steps); each goes while it still names the item's file. Returns how many went.
int RemoveOrphanTrashInfo(const std::vector<TJournalEntry>& entries);

} // namespace kestrix::actions
