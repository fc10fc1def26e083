#pragma once

// The action journal: one file per action in a folder beside the journal's name ("actions.jsonl"
// keeps its actions in "actions.jsonl.d/NNNNNNNN-<action>.jsonl"), one JSON line per event. Lines
// are written with O_APPEND, one write() per line; a file that ends in a torn line (a power cut,
// a full disk) gets its line ended before the next one. Every action is read whole, and old
// actions go as whole files (by age and size, never the newest). A journal file of the earlier
// single-file form at the journal's name is still read (as the oldest actions), never written.
//
// Events of an action, in the order they are written:
//   begin        item 0, before any file is touched: Operation, Count (the items planned)
//   mkdir        a folder the action made (Dest, CreatedDev/CreatedIno); undo removes it when empty
//   start        before an item: Source, Dev/Ino (the file as verified), Dest (the wanted name),
//                Hidden (the private name it will take in its own folder), Temp (a copy's name);
//                a link: Temp (the private name of the new link), CreatedDev/CreatedIno (the kept
//                copy it links), Meta (the replaced file's metadata)
//   swapped      a link: the source's name holds the kept copy, the private name the replaced file
//   hidden       the source now holds its private name (Hidden), checked to be Dev/Ino
//   created      the action made Temp, whose inode is CreatedDev/CreatedIno
//   placed       Dest (the final name, after collision renaming) holds what the action made or moved
//   done, failed the item's outcome (Reason when failed)
//   undone       undo restored the item
//   undo-failed  undo could not restore it (Reason); final, the next undo moves on
//   undo-created undo made Temp (CreatedDev/CreatedIno) on its way; the next undo removes it when
//                it is still that inode

#include "core/platform/uniquefd.h"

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
    QByteArray Temp;                // a temporary copy that may be left after a crash
    QByteArray Hidden;              // the private name the source takes before the last step
    QByteArray Meta;                // a linked-over file's owner, mode, times, attributes (EncodeMetadata)
    std::uint64_t Dev = 0, Ino = 0; // the source as verified
    std::uint64_t CreatedDev = 0, CreatedIno = 0; // what the action made (a copy, a folder)
    std::int64_t Count = 0;                       // begin: the number of items planned
    std::int64_t Size = 0;
    QString Time; // UTC, ISO 8601
    QString Reason;
};

QByteArray JournalLine(const TJournalEntry& entry);
bool ParseJournalLine(const QByteArray& line, TJournalEntry& entry);

// How much of the past the journal keeps; the newest action is always kept.
struct TJournalLimits {
    int MaxAgeDays = 90;                         // 0: no limit by age
    std::int64_t MaxBytes = 100LL * 1024 * 1024; // 0: no limit by size
};

class TActionJournal {
public:
    // An unopened journal records nothing (used where no journal is wanted).
    TActionJournal() = default;
    // Resolves the journal's folder to its real path once (a data folder reached through a link)
    // and opens it, creating it when missing; IsOpen() is false and Error() says why when it cannot.
    explicit TActionJournal(const QString& path, TJournalLimits limits = {});

    TActionJournal(TActionJournal&&) = default;
    TActionJournal& operator=(TActionJournal&&) = default;
    ~TActionJournal();

    bool IsOpen() const { return FFolder.valid(); }
    QString Error() const { return FError; }
    // Appends one line to the file of entry.Action; false (and Error) when the line could not be
    // written whole.
    bool Append(TJournalEntry entry);
    // A line no later step depends on (undo settles such an item from what is on disk): it goes
    // out with the next Append, WritePending or Flush, in the same write. An item then costs one
    // write, not three.
    void AppendLater(TJournalEntry entry);
    bool WritePending();
    // The begin record of an action, in a new file, written and flushed to disk with its folder;
    // nothing may be touched unless this succeeded. Then prunes old actions and removes the
    // trash information files that a killed action left without their file.
    bool Begin(TJournalEntry entry);
    bool Flush();

private:
    bool OpenAction(const QString& id, bool fresh);

    TUniqueFd FFolder;
    TJournalLimits FLimits;
    QString FPath;
    QString FActionId; // whose file FFd is
    TUniqueFd FFd;
    QByteArray FPending; // lines of FActionId not written yet
    QString FError;
};

// The folder that holds the journal's action files.
QString JournalFolder(const QString& path);

// All entries of a journal, action after action (lines that do not parse are skipped).
std::vector<TJournalEntry> ReadJournal(const QString& path, QString& error);

// Removes the oldest actions' files while they are older than the limit or the journal is larger,
// never the newest one. Returns the number of actions removed.
int PruneJournal(const QString& path, const TJournalLimits& limits);

QString DefaultJournalPath();
QString NewActionId();

} // namespace kestrix::actions
