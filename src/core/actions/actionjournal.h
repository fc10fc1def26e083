#pragma once

// actions.jsonl: one JSON line per event. Written with O_APPEND, one write() per line, so a crash
// leaves whole lines; paths are kept as percent-encoded bytes so that no name is changed.
//
// Events of an action, in the order they are written:
//   begin        item 0, before any file is touched: Operation, Count (the items planned)
//   mkdir        a folder the action made (Dest, CreatedDev/CreatedIno); undo removes it when empty
//   start        before an item: Source, Dev/Ino (the file as verified), Dest (the wanted name),
//                Hidden (the private name it will take in its own folder), Temp (a copy's name)
//   hidden       the source now holds its private name (Hidden), checked to be Dev/Ino
//   created      the action made Temp, whose inode is CreatedDev/CreatedIno
//   placed       Dest (the final name, after collision renaming) holds what the action made or moved
//   done, failed the item's outcome (Reason when failed)
//   undone       undo restored the item
//   undo-failed  undo could not restore it (Reason); final, the next undo moves on
//   undo-created undo made Temp (CreatedDev/CreatedIno) on its way; the next undo removes it when
//                it is still that inode

#include "platform/uniquefd.h"

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrix::actions {

struct TJournalEntry {
    QString Action;    // id of the action (one batch)
    int Item = 0;      // number of the item within the action
    QString Event;     // see the list of events above
    QString Operation; // trash, delete, move, rename, copy
    QByteArray Source; // absolute paths as bytes
    QByteArray Dest;
    QByteArray TrashInfo;
    QByteArray Temp;                              // a temporary copy that may be left after a crash
    QByteArray Hidden;                            // the private name the source takes before the last step
    std::uint64_t Dev = 0, Ino = 0;               // the source as verified
    std::uint64_t CreatedDev = 0, CreatedIno = 0; // what the action made (a copy, a folder)
    std::int64_t Count = 0;                       // begin: the number of items planned
    std::int64_t Size = 0;
    QString Time; // UTC, ISO 8601
    QString Reason;
};

QByteArray JournalLine(const TJournalEntry& entry);
bool ParseJournalLine(const QByteArray& line, TJournalEntry& entry);

class TActionJournal {
public:
    // An unopened journal records nothing (used where no journal is wanted).
    TActionJournal() = default;
    explicit TActionJournal(const QString& path);

    bool IsOpen() const { return FFd.valid(); }
    QString Error() const { return FError; }
    // Appends one line; false (and Error) when the line could not be written whole.
    bool Append(TJournalEntry entry);
    // The begin record of an action, written and flushed to disk; nothing may be touched unless
    // this succeeded.
    bool Begin(TJournalEntry entry);
    bool Flush();

private:
    TUniqueFd FFd;
    QString FError;
};

// All entries of a journal file (lines that do not parse are skipped; the file is read up to a
// bounded size from its end).
std::vector<TJournalEntry> ReadJournal(const QString& path, QString& error);

QString DefaultJournalPath();
QString NewActionId();

} // namespace kestrix::actions
