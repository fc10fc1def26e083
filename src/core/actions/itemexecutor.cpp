#include "actions/itemexecutor.h"

#include "platform/filenames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <unistd.h>

namespace kestrix::actions {

using kestrix::TUniqueFd;

namespace {

constexpr int MaxCollisionNames = 100000;

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

TItemOutcome Fail(int error, const QString& reason) {
    TItemOutcome outcome;
    outcome.Error = error;
    outcome.Reason = reason;
    return outcome;
}

QByteArray Join(const QByteArray& folder, const QByteArray& name) {
    return (folder.endsWith('/') ? folder : folder + '/') + name;
}

// A name free in `dir`: `wanted` itself, or "wanted (n).ext" when collisions are renamed.
bool FreeName(int dir, const QByteArray& wanted, bool renameOnCollision, QByteArray& chosen) {
    for (int n = 1; n <= MaxCollisionNames; ++n) {
        chosen = n == 1 ? wanted : platform::CollisionName(wanted, n);
        if (!platform::NameTaken(dir, chosen))
            return true;
        if (!renameOnCollision)
            return false;
    }
    return false;
}

} // namespace

QString OperationName(TOperation operation) {
    switch (operation) {
    case TOperation::opMoveItem:
        return QStringLiteral("move");
    case TOperation::opCopyItem:
        return QStringLiteral("copy");
    case TOperation::opDeleteItem:
        return QStringLiteral("delete");
    case TOperation::opRenameItem:
        return QStringLiteral("rename");
    case TOperation::opNewItem:
        return QStringLiteral("new");
    case TOperation::opNoMoreItems:
        break;
    }
    return {};
}

TItemExecutor::TItemExecutor(TItemSettings settings, TActionJournal* journal, QString actionId)
    : FSettings(std::move(settings)), FJournal(journal), FActionId(std::move(actionId)) {
}

TJournalEntry TItemExecutor::Entry(const char* event, const char* op, const QByteArray& source,
                                   std::int64_t size) const {
    TJournalEntry entry;
    entry.Action = FActionId;
    entry.Item = FItem;
    entry.Event = QString::fromLatin1(event);
    entry.Operation = QString::fromLatin1(op);
    entry.Source = source;
    entry.Size = size;
    return entry;
}

void TItemExecutor::Log(TJournalEntry entry) {
    if (FJournal)
        FJournal->Append(std::move(entry));
}

TItemOutcome TItemExecutor::Run(const TActionItem& item) {
    ++FItem;
    if (item.Operation == TOperation::opNewItem)
        return NewItem(item);
    const QByteArray source = EncodeFileName(item.Source);
    const auto [folder, name] = platform::SplitPath(source);
    if (name.isEmpty() || !source.startsWith('/'))
        return Fail(EINVAL, QStringLiteral("not an absolute file path"));
    TUniqueFd dir = item.FolderIno != 0 ? platform::OpenFolderAs(folder, item.FolderDev, item.FolderIno)
                                        : platform::OpenFolderNoFollow(folder);
    struct stat st {};
    const int statError = !dir.valid()                                                            ? errno
                          : ::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno
                                                                                                  : 0;
    if (statError == ENOENT) {
        TItemOutcome outcome = Fail(ENOENT, SystemText(ENOENT));
        outcome.Missing = true;
        return outcome;
    }
    if (statError == ELOOP || statError == ENOTDIR)
        return Fail(ErrChangedSinceSearch, QStringLiteral("changed since the search"));
    if (statError != 0)
        return Fail(statError, SystemText(statError));
    if (!S_ISREG(st.st_mode) || (item.Expected && !platform::MatchesStamp(st, *item.Expected)))
        return Fail(ErrChangedSinceSearch, QStringLiteral("changed since the search"));

    const bool permanentDelete = item.Operation == TOperation::opDeleteItem && !FSettings.ToTrash;
    if (item.NeedsKeptCopy && item.Operation != TOperation::opCopyItem) {
        TItemOutcome kept =
            CheckKeptCopies(item, dir.get(), name, permanentDelete && FSettings.VerifyBeforeDelete);
        if (!kept.Succeeded()) {
            TJournalEntry entry =
                Entry("failed", OperationName(item.Operation).toLatin1().constData(), source, st.st_size);
            entry.Reason = kept.Reason;
            Log(entry);
            return kept;
        }
    }
    switch (item.Operation) {
    case TOperation::opDeleteItem:
        return Delete(item, dir.get(), folder, name, st);
    case TOperation::opMoveItem:
        return Move(item, dir.get(), folder, name, st, false);
    case TOperation::opCopyItem:
        return Move(item, dir.get(), folder, name, st, true);
    case TOperation::opRenameItem:
        return Rename(item, dir.get(), folder, name, st);
    default:
        return Fail(EINVAL, QStringLiteral("unknown operation"));
    }
}

TItemOutcome TItemExecutor::CheckKeptCopies(const TActionItem& item, int dir, const QByteArray& name,
                                            bool compareBytes) {
    bool anyUnchanged = false;
    for (const TKeptCopy& kept : item.KeptCopies) {
        const auto [keptFolder, keptName] = platform::SplitPath(EncodeFileName(kept.Path));
        TUniqueFd keptDir = platform::OpenFolderNoFollow(keptFolder);
        if (!keptDir.valid())
            continue;
        TUniqueFd keptFd(
            ::openat(keptDir.get(), keptName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat keptSt {};
        if (!keptFd.valid() || ::fstat(keptFd.get(), &keptSt) != 0 ||
            !platform::MatchesStamp(keptSt, kept.Stamp))
            continue;
        anyUnchanged = true;
        if (!compareBytes)
            return {};
        TUniqueFd own(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat ownSt {};
        if (own.valid() && ::fstat(own.get(), &ownSt) == 0 && S_ISREG(ownSt.st_mode) &&
            (!item.Expected || platform::MatchesStamp(ownSt, *item.Expected)) &&
            ownSt.st_size == keptSt.st_size && platform::SameContent(own.get(), keptFd.get()))
            return {};
    }
    if (anyUnchanged)
        return Fail(ErrDiffersFromKeptCopy, QStringLiteral("differs from the copy that is kept"));
    return Fail(ErrNoUnchangedCopy, QStringLiteral("no unchanged copy left in its group"));
}

TItemOutcome TItemExecutor::Delete(const TActionItem&, int dir, const QByteArray& folder,
                                   const QByteArray& name, const struct stat& st) {
    const QByteArray source = Join(folder, name);
    if (FSettings.ToTrash) {
        TTrashResult result = MoveToTrash(dir, folder, name, st, FSettings.Trash, [&](const TTrashed& place) {
            TJournalEntry entry = Entry("start", "trash", source, st.st_size);
            entry.Dest = place.FilesPath;
            entry.TrashInfo = place.InfoPath;
            Log(entry);
        });
        TJournalEntry entry = Entry(result.Error ? "failed" : "done", "trash", source, st.st_size);
        entry.Dest = result.Place.FilesPath;
        entry.TrashInfo = result.Place.InfoPath;
        entry.Reason = result.Reason;
        Log(entry);
        if (result.Error)
            return Fail(result.Error == EXDEV ? int(ErrNoUsableTrash) : result.Error, result.Reason);
        TItemOutcome outcome;
        outcome.NewPath = PathText(result.Place.FilesPath);
        outcome.TrashInfo = PathText(result.Place.InfoPath);
        return outcome;
    }
    Log(Entry("start", "delete", source, st.st_size));
    const int error = ::unlinkat(dir, name.constData(), 0) == 0 ? 0 : errno;
    TJournalEntry entry = Entry(error ? "failed" : "done", "delete", source, st.st_size);
    if (error)
        entry.Reason = SystemText(error);
    Log(entry);
    return error ? Fail(error, SystemText(error)) : TItemOutcome();
}

TItemOutcome TItemExecutor::Rename(const TActionItem& item, int dir, const QByteArray& folder,
                                   const QByteArray& name, const struct stat& st) {
    const QByteArray wanted = EncodeFileName(item.NewName);
    if (wanted.isEmpty() || wanted.contains('/') || wanted == "." || wanted == "..")
        return Fail(EINVAL, QStringLiteral("not a valid file name"));
    const QByteArray source = Join(folder, name);
    for (int attempt = 0; attempt < MaxCollisionNames; ++attempt) {
        QByteArray chosen;
        if (!FreeName(dir, wanted, FSettings.RenameOnCollision, chosen))
            return Fail(EEXIST, QStringLiteral("a file with the new name exists"));
        TJournalEntry start = Entry("start", "rename", source, st.st_size);
        start.Dest = Join(folder, chosen);
        Log(start);
        const int error = platform::RenameNoReplace(dir, name, dir, chosen);
        if (error == EEXIST && FSettings.RenameOnCollision)
            continue;
        TJournalEntry end = start;
        end.Event = QString::fromLatin1(error ? "failed" : "done");
        end.Time.clear();
        if (error)
            end.Reason = SystemText(error);
        Log(end);
        if (error)
            return Fail(error, SystemText(error));
        TItemOutcome outcome;
        outcome.NewPath = PathText(start.Dest);
        return outcome;
    }
    return Fail(EEXIST, QStringLiteral("no free name"));
}

TItemOutcome TItemExecutor::Move(const TActionItem& item, int dir, const QByteArray& folder,
                                 const QByteArray& name, const struct stat& st, bool keepSource) {
    const char* op = keepSource ? "copy" : "move";
    const QByteArray source = Join(folder, name);
    const QByteArray target = EncodeFileName(item.DestFolder);
    TUniqueFd targetDir = FSettings.AutoCreateDirectories ? platform::MakeFoldersNoFollow(target)
                                                          : platform::OpenFolderNoFollow(target);
    struct stat targetSt {};
    if (!targetDir.valid() || ::fstat(targetDir.get(), &targetSt) != 0)
        return Fail(errno, QStringLiteral("the target folder cannot be opened: %1").arg(SystemText(errno)));
    const QByteArray wanted = item.NewName.isEmpty() ? name : EncodeFileName(item.NewName);
    const bool sameFs = targetSt.st_dev == st.st_dev && !keepSource;

    TUniqueFd src;
    QByteArray temp;
    if (!sameFs) {
        src.reset(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat srcSt {};
        if (!src.valid() || ::fstat(src.get(), &srcSt) != 0)
            return Fail(errno, SystemText(errno));
        if (!platform::MatchesStamp(srcSt, platform::StampOf(st)))
            return Fail(ErrChangedSinceSearch, QStringLiteral("changed since the search"));
        temp = ".kestrix-" + FActionId.toLatin1() + '-' + QByteArray::number(FItem) + ".tmp";
        TJournalEntry start = Entry("start", op, source, st.st_size);
        start.Dest = Join(target, wanted);
        start.Temp = Join(target, temp);
        Log(start);
        const int error = platform::CopyVerified(src.get(), st, targetDir.get(), temp);
        if (error != 0) {
            TJournalEntry end = start;
            end.Event = QStringLiteral("failed");
            end.Time.clear();
            end.Reason =
                error == EIO ? QStringLiteral("the copy differs from the original") : SystemText(error);
            Log(end);
            return Fail(error, end.Reason);
        }
    }
    for (int attempt = 0; attempt < MaxCollisionNames; ++attempt) {
        QByteArray chosen;
        if (!FreeName(targetDir.get(), wanted, FSettings.RenameOnCollision, chosen)) {
            if (!temp.isEmpty())
                ::unlinkat(targetDir.get(), temp.constData(), 0);
            TJournalEntry end = Entry("failed", op, source, st.st_size);
            end.Reason = QStringLiteral("a file with this name exists in the target folder");
            Log(end);
            return Fail(EEXIST, end.Reason);
        }
        TJournalEntry start = Entry("start", op, source, st.st_size);
        start.Dest = Join(target, chosen);
        if (!temp.isEmpty())
            start.Temp = Join(target, temp);
        Log(start);
        int error = sameFs ? platform::RenameNoReplace(dir, name, targetDir.get(), chosen)
                           : platform::RenameNoReplace(targetDir.get(), temp, targetDir.get(), chosen);
        if (error == EEXIST && FSettings.RenameOnCollision)
            continue;
        if (error == 0 && !sameFs && !keepSource) {
            // The source goes only while it is still the file that was copied.
            struct stat now {};
            if (::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !platform::MatchesStamp(now, platform::StampOf(st))) {
                ::unlinkat(targetDir.get(), chosen.constData(), 0);
                error = ErrChangedSinceSearch;
            } else if (::unlinkat(dir, name.constData(), 0) != 0) {
                error = errno;
                ::unlinkat(targetDir.get(), chosen.constData(), 0);
            }
        } else if (error != 0 && !temp.isEmpty()) {
            ::unlinkat(targetDir.get(), temp.constData(), 0);
        }
        TJournalEntry end = start;
        end.Event = QString::fromLatin1(error ? "failed" : "done");
        end.Time.clear();
        if (error)
            end.Reason = error == ErrChangedSinceSearch ? QStringLiteral("changed since the search")
                                                        : SystemText(error);
        Log(end);
        if (error)
            return Fail(error, end.Reason);
        TItemOutcome outcome;
        outcome.NewPath = PathText(start.Dest);
        return outcome;
    }
    return Fail(EEXIST, QStringLiteral("no free name"));
}

TItemOutcome TItemExecutor::NewItem(const TActionItem& item) {
    const QByteArray target = EncodeFileName(item.DestFolder);
    TUniqueFd targetDir = FSettings.AutoCreateDirectories ? platform::MakeFoldersNoFollow(target)
                                                          : platform::OpenFolderNoFollow(target);
    if (!targetDir.valid())
        return Fail(errno, SystemText(errno));
    QByteArray chosen;
    if (!FreeName(targetDir.get(), EncodeFileName(item.NewName), FSettings.RenameOnCollision, chosen))
        return Fail(EEXIST, QStringLiteral("a file with this name exists"));
    TUniqueFd created(::openat(targetDir.get(), chosen.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!created.valid())
        return Fail(errno, SystemText(errno));
    TItemOutcome outcome;
    outcome.NewPath = PathText(Join(target, chosen));
    return outcome;
}

} // namespace kestrix::actions
