#pragma once

// The journal of e-mail actions: one JSON line per event in one file ("mailactions.jsonl" beside the
// file actions' journal), each line written whole with O_APPEND and flushed to disk before the
// e-mail it names is touched. Events of an action:
//   begin   Kind ("delete" or "move"), before the first e-mail
//   intent  Store, Item (the e-mail's identifier), From (its folder), before it moves
//   done    the same and Now (its identifier where it went; empty when the store cannot tell)
//   undone  undo put the e-mails of the action back (as many as it could)
#include <QString>
#include <vector>

namespace kestrix::email {

class TMailStore;

struct TMailMoved {
    QString Store;
    QString Item; // where it was
    QString From; // the folder it was in
    QString Now;  // where it is
};

struct TMailAction {
    QString Id;
    QString Kind;
    std::vector<TMailMoved> Moved; // done, with a known place
};

// The e-mail journal of the user whose file actions are journaled in fileActionJournal: beside it.
QString MailJournalPath(const QString& fileActionJournal);

class TMailJournal {
public:
    explicit TMailJournal(QString path) : FPath(std::move(path)) {}
    // Each raises TMailStoreError when its line cannot be written and flushed.
    void Begin(const QString& kind);
    void Intent(const QString& store, const QString& item, const QString& from);
    void Done(const QString& store, const QString& item, const QString& from, const QString& now);
    void Undone(const QString& id);
    // The last action that moved an e-mail to a known place and was not undone; its Id is empty
    // when there is none.
    TMailAction LastAction() const;
    const QString& Path() const { return FPath; }

private:
    void Write(QByteArray line);
    void Trim() const;
    QString FPath;
    QString FAction;
};

// What undoing the last e-mail action did: how many of its e-mails are back, and for each its
// identifier before the action and the one it has now.
struct TMailUndoReport {
    int Total = 0;
    struct TBack {
        QString Store;
        QString Item;
        QString Now;
    };
    std::vector<TBack> Back;
    QString Error; // why undo stopped early, or ""
};

// Moves every e-mail of the journal's last action back into the folder it came from; an e-mail
// that is gone or whose folder is gone is left where it is. The action is marked undone.
TMailUndoReport UndoLastMailAction(TMailStore& store, TMailJournal& journal);

} // namespace kestrix::email
