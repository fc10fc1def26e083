/*
 * Folds the journal's entries, in the order written, into one state per action and per item. Begin
 * and mkdir records fill the action, undo events mark the item, and every other event merges its
 * non-empty fields into the item so the latest value wins. Undoable then decides from the folded
 * state whether an undo would still act on an item.
 */
#include "core/actions/undostate.h"

namespace kestrix::actions::undo {

namespace {

void Merge(TItemState& s, const TJournalEntry& e) {
    if (!e.Operation.isEmpty())
        s.Operation = e.Operation;
    if (!e.Source.isEmpty())
        s.Source = e.Source;
    if (!e.Hidden.isEmpty())
        s.Hidden = e.Hidden;
    if (!e.Temp.isEmpty())
        s.Temp = e.Temp;
    if (!e.TrashInfo.isEmpty())
        s.TrashInfo = e.TrashInfo;
    if (!e.Meta.isEmpty())
        s.Meta = e.Meta;
    if (e.Ino != 0) {
        s.Dev = e.Dev;
        s.Ino = e.Ino;
    }
    // Size takes any positive value, and any other value only while no size was known (-1), so a
    // later zero does not wipe a known size.
    if (e.Size > 0 || s.Size < 0)
        s.Size = e.Size;
    // The item keeps the time of its first event.
    if (s.Time.isEmpty())
        s.Time = e.Time;
}

void Apply(TActionState& action, const TJournalEntry& e) {
    // A begin record names the action's operation but no item, so it returns before an item is
    // made.
    if (e.Event == u"begin") {
        action.Operation = e.Operation;
        if (action.Time.isEmpty())
            action.Time = e.Time;
        return;
    }
    if (e.Event == u"mkdir") {
        action.Folders.push_back(e);
        return;
    }
    // An action whose begin record is missing takes its time from its first item event.
    if (action.Time.isEmpty())
        action.Time = e.Time;
    // operator[] makes the item on its first event.
    TItemState& s = action.Items[e.Item];
    const QString& ev = e.Event;
    if (ev == u"undone") {
        s.Undone = true;
    } else if (ev == u"undo-failed") {
        s.UndoFailed = true;
        s.UndoReason = e.Reason;
    } else if (ev == u"undo-created") {
        s.UndoTemps.push_back(e);
    } else {
        Merge(s, e);
        if (ev == u"start") {
            s.Started = true;
            // A new start clears any earlier outcome, so the item counts as unfinished until its
            // done or failed event.
            s.Outcome.clear();
            // A trash entry's name is chosen before the item starts; a move's is only wanted.
            if (!e.Dest.isEmpty())
                (s.Operation == u"trash" ? s.Placed : s.Wanted) = e.Dest;
            if (e.CreatedIno != 0) { // a link: the kept copy it links, known before the item
                s.CopyDev = e.CreatedDev;
                s.CopyIno = e.CreatedIno;
            }
        } else if (ev == u"created" || ev == u"placed") {
            if (e.CreatedIno != 0) {
                s.CopyDev = e.CreatedDev;
                s.CopyIno = e.CreatedIno;
            }
            if (ev == u"placed" && !e.Dest.isEmpty())
                s.Placed = e.Dest;
        } else if (ev == u"done" || ev == u"failed") {
            s.Outcome = ev;
            if (!e.Dest.isEmpty())
                s.Placed = e.Dest;
        }
    }
}

} // namespace

std::map<QString, TActionState> Fold(const std::vector<TJournalEntry>& entries, std::vector<QString>& order) {
    std::map<QString, TActionState> actions;
    for (const TJournalEntry& e : entries) {
        // try_emplace adds an action only on its first entry, so `order` holds each id once, in
        // first-appearance order.
        auto [it, fresh] = actions.try_emplace(e.Action);
        if (fresh)
            order.push_back(e.Action);
        Apply(it->second, e);
    }
    return actions;
}

bool Undoable(const TItemState& s) {
    // A finished or failed undo is final, and an item that never started changed nothing.
    if (s.Undone || s.UndoFailed || !s.Started)
        return false;
    if (s.Operation != u"trash" && s.Operation != u"move" && s.Operation != u"rename" &&
        s.Operation != u"hardlink" && s.Operation != u"clone")
        return false;
    // An unfinished item (started, no outcome) is undoable as well as a done one; a failed one is
    // not.
    return s.Outcome.isEmpty() || s.Outcome == u"done";
}

} // namespace kestrix::actions::undo
