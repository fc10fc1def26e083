#pragma once

// Undo's view of the journal: each action's items folded from their events, the latest value of
// every field kept.

#include "core/actions/actionjournal.h"

#include <cstdint>
#include <map>
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrix::actions::undo {

// An item as its events left it: the fields of every event merged, the latest value kept.
struct TItemState {
    QString Operation;
    QByteArray Source, Hidden, Temp, TrashInfo;
    QByteArray Meta;                        // a link: the replaced file's metadata
    QByteArray Wanted;                      // the name asked for
    QByteArray Placed;                      // the final name (placed, done, the trash entry)
    std::uint64_t Dev = 0, Ino = 0;         // the source as verified
    std::uint64_t CopyDev = 0, CopyIno = 0; // the copy the action made
    std::int64_t Size = -1;
    QString Time;
    QString Outcome; // done, failed or empty
    bool Started = false;
    bool Undone = false;
    bool UndoFailed = false;
    QString UndoReason;
    std::vector<TJournalEntry> UndoTemps;
};

struct TActionState {
    QString Operation;
    QString Time;
    std::map<int, TItemState> Items;
    std::vector<TJournalEntry> Folders; // mkdir, in the order made
};

// The actions of a journal by id; `order` gets their ids as they first appear.
std::map<QString, TActionState> Fold(const std::vector<TJournalEntry>& entries, std::vector<QString>& order);

// Whether an undo would still act on the item.
bool Undoable(const TItemState& s);

} // namespace kestrix::actions::undo
