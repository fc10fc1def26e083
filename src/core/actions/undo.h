#pragma once

// Undo from the action journal: trashed files come back from the trash (their .trashinfo goes),
// moved and renamed files go back to their old place; nothing is ever renamed over a file that
// now occupies the old place. Items that were started and not finished (a crash) are settled
// too: a temporary copy is removed, a half-made trash entry is taken back.

#include "actions/actionjournal.h"

#include <QString>
#include <vector>

namespace kestrix::actions {

struct TJournalAction {
    QString Id;
    QString Operation; // of its first item
    QString Time;      // of its first line
    int Items = 0;
    int Done = 0;
    int Failed = 0;
    int Unfinished = 0; // started, no outcome: a crash
    int Undone = 0;
    int Undoable = 0; // items an undo would still act on
};

std::vector<TJournalAction> ListActions(const std::vector<TJournalEntry>& entries);

struct TUndoItem {
    QString Path; // the old place
    bool Restored = false;
    QString Reason; // when not restored
};

struct TUndoReport {
    QString ActionId; // empty: nothing to undo
    std::vector<TUndoItem> Items;
    int Restored = 0;
    int Failed = 0;
    QString Error; // the journal could not be read or written
};

TUndoReport UndoLastAction(const QString& journalPath);

} // namespace kestrix::actions
