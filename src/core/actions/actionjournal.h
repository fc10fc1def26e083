#pragma once

// actions.jsonl: one JSON line per item before ("start") and after ("done", "failed") it is acted
// on, and after an undo ("undone", "undo-failed"). Written with O_APPEND, one write() per line, so
// a crash leaves whole lines; paths are kept as percent-encoded bytes so that no name is changed.

#include "platform/uniquefd.h"

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrix::actions {

struct TJournalEntry {
    QString Action;    // id of the action (one batch)
    int Item = 0;      // number of the item within the action
    QString Event;     // start, done, failed, undone, undo-failed
    QString Operation; // trash, delete, move, rename, copy
    QByteArray Source; // absolute paths as bytes
    QByteArray Dest;
    QByteArray TrashInfo;
    QByteArray Temp; // a temporary copy that may be left after a crash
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
