#pragma once

#include "core/actions/actionitem.h"
#include "core/actions/actionjournal.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestrix::test {

platform::TFileStamp StampOf(const QString& path);
// Content of a regular file; "<missing>", "<symlink>" or "<special>" otherwise (never opens a FIFO).
QByteArray ReadAll(const QString& path);
bool IsGone(const QString& path); // no entry of any kind

// A journal entry with the fields `fill` sets, the others left empty.
template <class Fill> actions::TJournalEntry Entry(Fill fill) {
    actions::TJournalEntry entry;
    fill(entry);
    return entry;
}

// An item as a search result would hand it over: the stamp taken now.
actions::TActionItem SeenItem(actions::TOperation op, const QString& source, const QString& destFolder = {},
                              const QString& newName = {});

// A tmpfs of its own for tests that need a second file system. The test process moves into a
// private mount namespace of its own once; nothing is mounted where the machine sees it.
class TScratchMount {
public:
    explicit TScratchMount(const char* options = "size=16m", unsigned long flags = 0,
                           const char* type = "tmpfs");
    ~TScratchMount();
    TScratchMount(const TScratchMount&) = delete;
    TScratchMount& operator=(const TScratchMount&) = delete;

    bool Ok() const { return FSkip.isEmpty(); }
    QString SkipReason() const { return FSkip; }
    QString path(const QString& relative = {}) const;

private:
    QTemporaryDir FDir;
    QString FSkip;
    bool FMounted = false;
};

// A folder bind-mounted onto a new empty folder (in the same private mount namespace): the same
// file system reached through a second mount, across which rename answers EXDEV.
class TBindMount {
public:
    explicit TBindMount(const QString& source);
    ~TBindMount();
    TBindMount(const TBindMount&) = delete;
    TBindMount& operator=(const TBindMount&) = delete;

    bool Ok() const { return FSkip.isEmpty(); }
    QString SkipReason() const { return FSkip; }
    QString path(const QString& relative = {}) const;

private:
    QTemporaryDir FDir;
    QString FSkip;
    bool FMounted = false;
};

} // namespace kestrix::test
