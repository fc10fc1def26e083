#pragma once

// One action at a time per user: an advisory flock on a lock file in the data folder, held for
// a whole batch (an action or an undo) by the window and the CLI alike. The holder writes its
// pid and program into the file, so a second action can say whom it waits for. The file is
// never removed: removing a flock file lets two processes lock two different inodes.

#include "core/platform/uniquefd.h"

#include <QString>

namespace kestrix::actions {

struct TLockHolder {
    qint64 Pid = 0; // 0: not known (the holder has not written it yet)
    QString Program;
};

class TActionLock {
public:
    enum class TState { Free, Held, Busy, Failed };

    explicit TActionLock(QString path);
    TActionLock(const TActionLock&) = delete;
    TActionLock& operator=(const TActionLock&) = delete;
    ~TActionLock();

    // One attempt, never waiting: Held, Busy (another process holds it; see Holder) or Failed
    // (the file cannot be opened or locked; see Error).
    TState TryAcquire();
    TState State() const { return FState; }
    TLockHolder Holder() const { return FHolder; }
    QString Error() const { return FError; }
    QString Path() const { return FPath; }
    void Release();

private:
    QString FPath;
    TUniqueFd FFd;
    TState FState = TState::Free;
    TLockHolder FHolder;
    QString FError;
};

// The lock file beside the action journal (both live in the user's data folder).
QString ActionLockPath(const QString& journalPath);
// "kestrix-cli, process 1234" (or "another process" when the holder is not known).
QString HolderText(const TLockHolder& holder);

} // namespace kestrix::actions
