#include "core/actions/itemundo.h"

#include "core/actions/actionitem.h"
#include "core/actions/trash.h"
#include "core/platform/safefs.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix::actions::undo {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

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
    if (S.Operation == u"clone") // every reader sees the same bytes as before: nothing to restore
        return {};
    if (S.Operation == u"hardlink")
        return UndoLink();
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

} // namespace kestrix::actions::undo
