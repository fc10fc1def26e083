#include "core/actions/undo.h"

#include "core/actions/actionitem.h"
#include "core/actions/trash.h"
#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace kestrix::actions {

namespace {

// How many collision names ("name (n).ext") are searched for a file whose final name a crash
// kept out of the journal.
constexpr int MaxCollisionProbes = 100;

// An item as its events left it: the fields of every event merged, the latest value kept.
struct TItemState {
    QString Operation;
    QByteArray Source, Hidden, Temp, TrashInfo;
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
    if (e.Ino != 0) {
        s.Dev = e.Dev;
        s.Ino = e.Ino;
    }
    if (e.Size > 0 || s.Size < 0)
        s.Size = e.Size;
    if (s.Time.isEmpty())
        s.Time = e.Time;
}

void Apply(TActionState& action, const TJournalEntry& e) {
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
    if (action.Time.isEmpty())
        action.Time = e.Time;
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
            s.Outcome.clear();
            // A trash entry's name is chosen before the item starts; a move's is only wanted.
            if (!e.Dest.isEmpty())
                (s.Operation == u"trash" ? s.Placed : s.Wanted) = e.Dest;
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

std::map<QString, TActionState> Fold(const std::vector<TJournalEntry>& entries, std::vector<QString>& order) {
    std::map<QString, TActionState> actions;
    for (const TJournalEntry& e : entries) {
        auto [it, fresh] = actions.try_emplace(e.Action);
        if (fresh)
            order.push_back(e.Action);
        Apply(it->second, e);
    }
    return actions;
}

bool Undoable(const TItemState& s) {
    if (s.Undone || s.UndoFailed || !s.Started)
        return false;
    if (s.Operation != u"trash" && s.Operation != u"move" && s.Operation != u"rename")
        return false;
    return s.Outcome.isEmpty() || s.Outcome == u"done";
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

struct TPlace {
    TUniqueFd Dir;
    QByteArray Name;
};

TPlace Open(const QByteArray& path, bool create = false) {
    const auto [folder, name] = platform::SplitPath(path);
    if (name.isEmpty())
        return {};
    return {create ? platform::MakeFoldersNoFollow(folder) : platform::OpenFolderNoFollow(folder), name};
}

bool StatAt(const TPlace& place, struct stat& st) {
    return place.Dir.valid() &&
           ::fstatat(place.Dir.get(), place.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsInode(const struct stat& st, std::uint64_t dev, std::uint64_t ino) {
    return ino != 0 && static_cast<std::uint64_t>(st.st_ino) == ino &&
           (dev == 0 || static_cast<std::uint64_t>(st.st_dev) == dev);
}

// The regular file at `path` when it is the inode (dev, ino).
bool IsFileOf(const QByteArray& path, std::uint64_t dev, std::uint64_t ino) {
    if (path.isEmpty())
        return false;
    const TPlace place = Open(path);
    struct stat st {};
    return StatAt(place, st) && S_ISREG(st.st_mode) && IsInode(st, dev, ino);
}

bool Exists(const QByteArray& path) {
    if (path.isEmpty())
        return false;
    const TPlace place = Open(path);
    return place.Dir.valid() && platform::NameTaken(place.Dir.get(), place.Name);
}

// Where the file (dev, ino) is now: one of the names the journal gave it, or, when a crash kept
// its final name out of the journal, a collision name of the wanted one.
std::optional<QByteArray> FindByInode(const std::vector<QByteArray>& names, const QByteArray& wanted,
                                      std::uint64_t dev, std::uint64_t ino) {
    for (const QByteArray& name : names)
        if (IsFileOf(name, dev, ino))
            return name;
    if (wanted.isEmpty())
        return std::nullopt;
    if (IsFileOf(wanted, dev, ino))
        return wanted;
    const auto [folder, name] = platform::SplitPath(wanted);
    const TUniqueFd dir = platform::OpenFolderNoFollow(folder);
    for (int n = 2; dir.valid() && n <= MaxCollisionProbes + 1; ++n) {
        const QByteArray candidate = platform::CollisionName(name, n);
        struct stat st {};
        if (::fstatat(dir.get(), candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                break; // collision names are taken in order
            continue;
        }
        if (S_ISREG(st.st_mode) && IsInode(st, dev, ino))
            return JoinPath(folder, candidate);
    }
    return std::nullopt;
}

// Removes the file at `path` only while it is the inode (dev, ino): it first takes a private name,
// is checked there, and goes back when it is another file.
int RemoveOwn(const QByteArray& path, std::uint64_t dev, std::uint64_t ino) {
    const TPlace place = Open(path);
    struct stat st {};
    if (!StatAt(place, st))
        return errno;
    if (!S_ISREG(st.st_mode) || !IsInode(st, dev, ino))
        return EEXIST;
    const QByteArray hidden = ".kestrix-undo-" + QByteArray::number(::getpid()) + ".gone";
    if (const int error = platform::RenameNoReplace(place.Dir.get(), place.Name, place.Dir.get(), hidden))
        return error;
    if (::fstatat(place.Dir.get(), hidden.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsInode(st, dev, ino)) {
        const int back = platform::RenameNoReplace(place.Dir.get(), hidden, place.Dir.get(), place.Name);
        return back != 0 ? back : EEXIST;
    }
    return ::unlinkat(place.Dir.get(), hidden.constData(), 0) == 0 ? 0 : errno;
}

bool InfoIsOurs(const TItemState& s) {
    QByteArray named;
    return ReadTrashInfoPath(s.TrashInfo, named) && (named.isEmpty() || named == s.Source);
}

// A trash information file whose file never reached the trash.
bool RemoveOrphanInfo(const TItemState& s) {
    if (s.Operation != u"trash" || s.TrashInfo.isEmpty() || Exists(s.Placed) || !InfoIsOurs(s))
        return false;
    const TPlace info = Open(s.TrashInfo);
    return info.Dir.valid() && ::unlinkat(info.Dir.get(), info.Name.constData(), 0) == 0;
}

class TItemUndo {
public:
    TItemUndo(TActionJournal& journal, const QString& action, int item, const TItemState& s)
        : FJournal(journal), FAction(action), FItem(item), S(s) {}

    QString Run();

private:
    QString UndoTrash();
    QString UndoMove();
    QString UndoUnidentified();
    QString MoveBack(const QByteArray& from, std::uint64_t dev, std::uint64_t ino, const QByteArray& to);
    int CopyBack(const TPlace& from, const struct stat& st, const TPlace& to, const QByteArray& toPath);
    void RemoveCopies();
    void RemoveUndoTemps();
    bool SourceComplete() const;

    TActionJournal& FJournal;
    QString FAction;
    int FItem;
    const TItemState& S;
};

bool TItemUndo::SourceComplete() const {
    return IsFileOf(S.Source, S.Dev, S.Ino);
}

// The copies the action made, once the source is complete at its place again.
void TItemUndo::RemoveCopies() {
    if (S.CopyIno == 0)
        return;
    if (const auto copy = FindByInode({S.Temp, S.Placed}, S.Wanted, S.CopyDev, S.CopyIno))
        RemoveOwn(*copy, S.CopyDev, S.CopyIno);
}

// What a killed undo left: its private folder (only undo writes there) with a partial copy.
void TItemUndo::RemoveUndoTemps() {
    for (const TJournalEntry& temp : S.UndoTemps) {
        const TPlace place = Open(temp.Temp);
        struct stat st {};
        if (!StatAt(place, st) || !IsInode(st, temp.CreatedDev, temp.CreatedIno))
            continue;
        if (S_ISREG(st.st_mode)) {
            RemoveOwn(temp.Temp, temp.CreatedDev, temp.CreatedIno);
            continue;
        }
        // Best effort: what cannot go stays in the private folder, which the next undo tries again.
        TUniqueFd dir(::openat(place.Dir.get(), place.Name.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int fd = dir.valid() ? ::dup(dir.get()) : -1;
        if (DIR* list = fd >= 0 ? ::fdopendir(fd) : nullptr) {
            while (const dirent* entry = ::readdir(list))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(dir.get(), entry->d_name, 0);
            ::closedir(list);
        } else if (fd >= 0) {
            ::close(fd);
        }
        ::unlinkat(place.Dir.get(), place.Name.constData(), AT_REMOVEDIR);
    }
}

// Across file systems: a verified copy in a private folder beside the old place (journaled, so
// the next undo removes it after a kill), renamed to the old name without replacing.
int TItemUndo::CopyBack(const TPlace& from, const struct stat& st, const TPlace& to,
                        const QByteArray& toPath) {
    const QByteArray folderName =
        ".kestrix-undo-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(FItem) + ".tmp";
    if (::mkdirat(to.Dir.get(), folderName.constData(), 0700) != 0)
        return errno;
    TUniqueFd folder(
        ::openat(to.Dir.get(), folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folderSt {};
    if (!folder.valid() || ::fstat(folder.get(), &folderSt) != 0) {
        const int error = errno;
        ::unlinkat(to.Dir.get(), folderName.constData(), AT_REMOVEDIR);
        return error;
    }
    TJournalEntry created;
    created.Action = FAction;
    created.Item = FItem;
    created.Event = QStringLiteral("undo-created");
    created.Operation = S.Operation;
    created.Source = S.Source;
    created.Temp = JoinPath(platform::SplitPath(toPath).Folder, folderName);
    created.CreatedDev = folderSt.st_dev;
    created.CreatedIno = folderSt.st_ino;
    if (!FJournal.Append(created) || !FJournal.Flush()) {
        ::unlinkat(to.Dir.get(), folderName.constData(), AT_REMOVEDIR);
        return EIO;
    }
    TUniqueFd src(
        ::openat(from.Dir.get(), from.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    int error = src.valid() ? platform::CopyVerified(src.get(), st, folder.get(), to.Name) : errno;
    if (error == 0)
        error = platform::RenameNoReplace(folder.get(), to.Name, to.Dir.get(), to.Name);
    if (error != 0)
        ::unlinkat(folder.get(), to.Name.constData(), 0);
    else if (::fsync(to.Dir.get()) != 0)
        error = errno;
    ::unlinkat(to.Dir.get(), folderName.constData(), AT_REMOVEDIR);
    return error;
}

// Brings the file (dev, ino) at `from` back to `to`, never replacing; across file systems by a
// verified copy, the file at `from` going only once the copy is in place.
QString TItemUndo::MoveBack(const QByteArray& from, std::uint64_t dev, std::uint64_t ino,
                            const QByteArray& to) {
    const TPlace source = Open(from);
    struct stat st {};
    if (!StatAt(source, st) || !S_ISREG(st.st_mode))
        return QStringLiteral("no longer at its new place");
    if (ino != 0 ? !IsInode(st, dev, ino) : (S.Size >= 0 && st.st_size != S.Size))
        return QStringLiteral("changed at its new place");
    const TPlace target = Open(to, true);
    if (!target.Dir.valid())
        return QStringLiteral("the old folder cannot be made: %1").arg(SystemText(errno));
    if (platform::NameTaken(target.Dir.get(), target.Name))
        return QStringLiteral("a file now occupies the old place");
    int error = platform::RenameNoReplace(source.Dir.get(), source.Name, target.Dir.get(), target.Name);
    if (error == EXDEV) {
        error = CopyBack(source, st, target, to);
        if (error == 0) {
            const int removed = RemoveOwn(from, st.st_dev, st.st_ino);
            if (removed != 0)
                return QStringLiteral(
                           "back at the old place, but the file at its new place could not be removed: %1")
                    .arg(SystemText(removed));
        }
    }
    if (error == EEXIST)
        return QStringLiteral("a file now occupies the old place");
    return error ? SystemText(error) : QString();
}

QString TItemUndo::Run() {
    RemoveUndoTemps();
    if (S.Ino == 0)
        return UndoUnidentified();
    // The source never left its name (or a killed undo brought it back).
    if (SourceComplete()) {
        RemoveCopies();
        RemoveOrphanInfo(S);
        return {};
    }
    // The source under its private name: it goes back, then the copies the action made.
    if (!S.Hidden.isEmpty() && IsFileOf(S.Hidden, S.Dev, S.Ino)) {
        const TPlace hidden = Open(S.Hidden);
        const TPlace source = Open(S.Source);
        int error = source.Dir.valid() ? platform::RenameNoReplace(hidden.Dir.get(), hidden.Name,
                                                                   source.Dir.get(), source.Name)
                                       : errno;
        if (error == EEXIST)
            return QStringLiteral("a file now occupies the old place; the file is kept as \"%1\"")
                .arg(PathText(S.Hidden));
        if (error != 0)
            return SystemText(error);
        RemoveCopies();
        RemoveOrphanInfo(S);
        return {};
    }
    return S.Operation == u"trash" ? UndoTrash() : UndoMove();
}

QString TItemUndo::UndoTrash() {
    if (!IsFileOf(S.Placed, S.Dev, S.Ino))
        return QStringLiteral("no longer in the trash");
    QString reason = MoveBack(S.Placed, S.Dev, S.Ino, S.Source);
    if (reason.isEmpty() && InfoIsOurs(S)) {
        const TPlace info = Open(S.TrashInfo);
        if (info.Dir.valid())
            ::unlinkat(info.Dir.get(), info.Name.constData(), 0);
    }
    return reason;
}

QString TItemUndo::UndoMove() {
    // A copy on another file system: with the source gone it is the only copy.
    if (S.CopyIno != 0) {
        const auto copy = FindByInode({S.Placed, S.Temp}, S.Outcome.isEmpty() ? S.Wanted : QByteArray(),
                                      S.CopyDev, S.CopyIno);
        return copy ? MoveBack(*copy, S.CopyDev, S.CopyIno, S.Source)
                    : QStringLiteral("no longer at its new place");
    }
    // Moved or renamed on one file system: it kept its inode.
    const auto moved = FindByInode({S.Placed}, S.Wanted, S.Dev, S.Ino);
    return moved ? MoveBack(*moved, S.Dev, S.Ino, S.Source) : QStringLiteral("no longer at its new place");
}

// Items journaled without identities (by an earlier version): the place the journal names, the
// size as check. A temporary copy goes only while the source is there whole.
QString TItemUndo::UndoUnidentified() {
    const bool finished = S.Outcome == u"done";
    if (S.Operation == u"trash") {
        if (!finished && !Exists(S.Placed)) {
            RemoveOrphanInfo(S);
            return {};
        }
        if (!Exists(S.Placed))
            return QStringLiteral("no longer in the trash");
        // The entry is ours while its information file names the old place, or names nothing
        // (emptied or lost by a crash: the journal knows the place).
        QByteArray named;
        if (ReadTrashInfoPath(S.TrashInfo, named) && !named.isEmpty() && named != S.Source)
            return QStringLiteral("no longer in the trash");
        QString reason = MoveBack(S.Placed, 0, 0, S.Source);
        if (reason.isEmpty()) {
            const TPlace info = Open(S.TrashInfo);
            if (info.Dir.valid())
                ::unlinkat(info.Dir.get(), info.Name.constData(), 0);
        }
        return reason;
    }
    const TPlace source = Open(S.Source);
    struct stat st {};
    const bool sourceWhole =
        StatAt(source, st) && S_ISREG(st.st_mode) && (S.Size < 0 || st.st_size == S.Size);
    if (!finished && sourceWhole) {
        const TPlace temp = Open(S.Temp);
        struct stat tempSt {};
        if (!S.Temp.isEmpty() && StatAt(temp, tempSt) && S_ISREG(tempSt.st_mode))
            ::unlinkat(temp.Dir.get(), temp.Name.constData(), 0);
        return {};
    }
    // The source is gone: a copy left under its temporary name is the only one.
    if (!finished && Exists(S.Temp))
        return MoveBack(S.Temp, 0, 0, S.Source);
    return MoveBack(S.Placed.isEmpty() ? S.Wanted : S.Placed, 0, 0, S.Source);
}

// Folders the action made go when they are empty and still the ones it made.
void RemoveMadeFolders(const TActionState& action) {
    for (auto it = action.Folders.rbegin(); it != action.Folders.rend(); ++it) {
        const TPlace place = Open(it->Dest);
        struct stat st {};
        if (StatAt(place, st) && S_ISDIR(st.st_mode) && IsInode(st, it->CreatedDev, it->CreatedIno))
            ::unlinkat(place.Dir.get(), place.Name.constData(), AT_REMOVEDIR);
    }
}

// Whether a done item's file is still where the action left it (an emptied trash says no).
bool StillThere(const TItemState& s) {
    if (s.Ino == 0)
        return Exists(s.Placed.isEmpty() ? s.Wanted : s.Placed);
    if (IsFileOf(s.Source, s.Dev, s.Ino) || IsFileOf(s.Hidden, s.Dev, s.Ino))
        return true;
    if (s.CopyIno != 0)
        return IsFileOf(s.Placed, s.CopyDev, s.CopyIno) || IsFileOf(s.Temp, s.CopyDev, s.CopyIno);
    return IsFileOf(s.Placed, s.Dev, s.Ino) || IsFileOf(s.Wanted, s.Dev, s.Ino);
}

QString PlaceLostText(const QString& operation) {
    return operation == u"trash" ? QStringLiteral("no longer in the trash")
                                 : QStringLiteral("no longer at its new place");
}

} // namespace

TUndoState StateOf(const TJournalAction& a) {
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
                if (s.Outcome == u"done" && !StillThere(s)) {
                    ++action.Lost;
                    lostReason = PlaceLostText(s.Operation);
                }
            }
        }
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
        if (action.Undoable == 0 && action.Undone > 0 && action.UndoFailed > 0)
            action.Reason = QStringLiteral("undone; %1").arg(action.Reason);
        list.push_back(action);
    }
    return list;
}

TUndoReport UndoLastAction(const QString& journalPath) {
    TUndoReport report;
    const std::vector<TJournalEntry> entries = ReadJournal(journalPath, report.Error);
    if (!report.Error.isEmpty())
        return report;
    std::vector<QString> order;
    const auto actions = Fold(entries, order);
    for (auto id = order.rbegin(); id != order.rend() && report.ActionId.isEmpty(); ++id)
        for (const auto& [number, s] : actions.at(*id).Items)
            if (Undoable(s))
                report.ActionId = *id;
    if (report.ActionId.isEmpty())
        return report;
    TActionJournal journal(journalPath);
    if (!journal.IsOpen()) {
        report.Error = journal.Error();
        return report;
    }
    const TActionState& action = actions.at(report.ActionId);
    for (auto it = action.Items.rbegin(); it != action.Items.rend(); ++it) {
        const TItemState& s = it->second;
        if (!Undoable(s))
            continue;
        TUndoItem item;
        item.Path = PathText(s.Source);
        item.Reason = TItemUndo(journal, report.ActionId, it->first, s).Run();
        item.Restored = item.Reason.isEmpty();
        TJournalEntry entry;
        entry.Action = report.ActionId;
        entry.Item = it->first;
        entry.Operation = s.Operation;
        entry.Source = s.Source;
        entry.Event = item.Restored ? QStringLiteral("undone") : QStringLiteral("undo-failed");
        entry.Reason = item.Reason;
        if (!journal.Append(entry) && report.Error.isEmpty())
            report.Error = journal.Error();
        (item.Restored ? report.Restored : report.Failed)++;
        report.Items.push_back(item);
    }
    RemoveMadeFolders(action);
    if (!journal.Flush() && report.Error.isEmpty())
        report.Error = journal.Error();
    return report;
}

int RemoveOrphanTrashInfo(const std::vector<TJournalEntry>& entries) {
    std::vector<QString> order;
    int removed = 0;
    for (const auto& [id, action] : Fold(entries, order))
        for (const auto& [number, s] : action.Items)
            if (s.Started && s.Outcome.isEmpty() && !s.Undone)
                removed += RemoveOrphanInfo(s);
    return removed;
}

} // namespace kestrix::actions
