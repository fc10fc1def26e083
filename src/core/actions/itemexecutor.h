#pragma once

// Performs one queued item: checks the file against what the search saw (and, in content modes,
// that an unchanged copy of its group is left), writes the journal line before the item, acts,
// and writes the outcome. A move across file systems copies to a hidden temporary name in the
// target, writes it to disk, compares it with the source, renames it into place without
// replacing, and only then removes the source.

#include "actions/actionitem.h"
#include "actions/actionjournal.h"

namespace kestrix::actions {

class TItemExecutor {
public:
    TItemExecutor(TItemSettings settings, TActionJournal* journal, QString actionId);

    TItemOutcome Run(const TActionItem& item);

private:
    TItemOutcome Delete(const TActionItem& item, int dir, const QByteArray& folder, const QByteArray& name,
                        const struct stat& st);
    TItemOutcome Move(const TActionItem& item, int dir, const QByteArray& folder, const QByteArray& name,
                      const struct stat& st, bool keepSource);
    TItemOutcome Rename(const TActionItem& item, int dir, const QByteArray& folder, const QByteArray& name,
                        const struct stat& st);
    TItemOutcome NewItem(const TActionItem& item);
    TItemOutcome CheckKeptCopies(const TActionItem& item, int dir, const QByteArray& name, bool compareBytes);
    TJournalEntry Entry(const char* event, const char* op, const QByteArray& source, std::int64_t size) const;
    void Log(TJournalEntry entry);

    TItemSettings FSettings;
    TActionJournal* FJournal;
    QString FActionId;
    int FItem = 0;
};

QString OperationName(TOperation operation);

} // namespace kestrix::actions
