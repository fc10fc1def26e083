/*
 * Builds the list of journal actions with their counts and an undo state, looking on disk whether
 * each done, undoable item's file is still where the action left it. ListActions folds the
 * journal, counts each action's items by outcome and picks one reason text. StateOf and
 * UndoStateText turn those counts into Can, Partly or Cannot and its text.
 */
#include "core/actions/undo.h"
#include "core/actions/undoplaces.h"

namespace kestrix::actions {

using namespace undo;

namespace {

// Whether a done item's file is still where the action left it (an emptied trash says no).
bool StillThere(const TItemState& s) {
    // Without a recorded inode only the name can be checked: the final name, or the one asked for
    // when no final name was recorded.
    if (s.Ino == 0)
        return Exists(s.Placed.isEmpty() ? s.Wanted : s.Placed);
    // The file still found under its source or private name counts as there.
    if (IsFileOf(s.Source, s.Dev, s.Ino) || IsFileOf(s.Hidden, s.Dev, s.Ino))
        return true;
    // With a copy recorded, the copy is looked for at its final or temporary name.
    if (s.CopyIno != 0)
        return IsFileOf(s.Placed, s.CopyDev, s.CopyIno) || IsFileOf(s.Temp, s.CopyDev, s.CopyIno);
    // Otherwise the source inode itself is looked for at its final or wanted name.
    return IsFileOf(s.Placed, s.Dev, s.Ino) || IsFileOf(s.Wanted, s.Dev, s.Ino);
}

QString PlaceLostText(const QString& operation) {
    return operation == u"trash" ? QStringLiteral("no longer in the trash")
                                 : QStringLiteral("no longer at its new place");
}

} // namespace

TUndoState StateOf(const TJournalAction& a) {
    // Undoable 3 with Lost 3 gives Cannot; Lost 1 gives Partly, as does any failed undo.
    if (a.Undoable == 0 || a.Lost == a.Undoable)
        return TUndoState::Cannot;
    return a.Lost > 0 || a.UndoFailed > 0 ? TUndoState::Partly : TUndoState::Can;
}

QString UndoStateText(const TJournalAction& a) {
    switch (StateOf(a)) {
    case TUndoState::Can:
        return QStringLiteral("can be undone");
    case TUndoState::Partly:
        return QStringLiteral("partly: %1").arg(a.Reason);
    case TUndoState::Cannot:
        break;
    }
    return QStringLiteral("cannot be undone (%1)").arg(a.Reason);
}

std::vector<TJournalAction> ListActions(const std::vector<TJournalEntry>& entries) {
    std::vector<QString> order;
    const auto actions = Fold(entries, order);
    std::vector<TJournalAction> list;
    for (const QString& id : order) {
        const TActionState& state = actions.at(id);
        TJournalAction action;
        action.Id = id;
        action.Operation = state.Operation;
        action.Time = state.Time;
        QString lostReason, failedReason;
        for (const auto& [number, s] : state.Items) {
            // An action without a begin record takes the operation of its lowest-numbered item,
            // since Items is ordered by number.
            if (action.Operation.isEmpty())
                action.Operation = s.Operation;
            ++action.Items;
            action.Done += s.Outcome == u"done";
            action.Failed += s.Outcome == u"failed";
            action.Unfinished += s.Started && s.Outcome.isEmpty();
            action.Undone += s.Undone;
            if (s.UndoFailed) {
                ++action.UndoFailed;
                if (failedReason.isEmpty())
                    failedReason = s.UndoReason;
            }
            if (Undoable(s)) {
                ++action.Undoable;
                // Only done items are looked for on disk; unfinished ones count as undoable but
                // never as lost.
                if (s.Outcome == u"done" && !StillThere(s)) {
                    ++action.Lost;
                    // The text of the last lost item is kept, so only one text shows.
                    lostReason = PlaceLostText(s.Operation);
                }
            }
        }
        // Lost items take precedence over failed undos for the reason; 2 lost of 5 undoable trash
        // items gives "2 of 5 no longer in the trash".
        if (action.Lost > 0)
            action.Reason =
                QStringLiteral("%1 of %2 %3").arg(action.Lost).arg(action.Undoable).arg(lostReason);
        else if (action.UndoFailed > 0)
            action.Reason =
                QStringLiteral("%1 could not be restored: %2").arg(action.UndoFailed).arg(failedReason);
        else if (action.Undoable == 0)
            action.Reason = action.Operation == u"delete" ? QStringLiteral("deleted permanently")
                            : action.Undone > 0           ? QStringLiteral("already undone")
                            : action.Done == 0            ? QStringLiteral("nothing was done")
                                                          : QStringLiteral("nothing to bring back");
        // An action with nothing left to undo, some items undone and some failed gets "undone; 1
        // could not be restored: …".
        if (action.Undoable == 0 && action.Undone > 0 && action.UndoFailed > 0)
            action.Reason = QStringLiteral("undone; %1").arg(action.Reason);
        list.push_back(action);
    }
    return list;
}

} // namespace kestrix::actions
