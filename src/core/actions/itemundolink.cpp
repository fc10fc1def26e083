// Undo of a hard-link replacement. The item is settled from what is on disk: before the swap the
// link the action made goes; after the swap, with the replaced file still under its private name,
// the names are swapped back; once the replaced file is gone its name gets a new, independent copy
// of the data with the replaced file's journaled owner, mode, times and attributes, swapped in
// without a moment where the name is missing. The kept copy is only ever read.

#include "core/actions/actionitem.h"
#include "core/actions/itemundo.h"
#include "core/platform/copymetadata.h"
#include "core/platform/safefs.h"
#include "core/platform/sharedata.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix::actions::undo {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString TItemUndo::UndoLink() {
    const TPlace source = Open(S.Source);
    struct stat at {};
    if (!StatAt(source, at) || !S_ISREG(at.st_mode))
        return QStringLiteral("no longer at its place");
    if (IsInode(at, S.Dev, S.Ino)) { // never swapped: only the link the action made goes
        RemoveOwn(S.Temp, S.CopyDev, S.CopyIno);
        return {};
    }
    // A killed undo had swapped its new copy in already: only the link is left to go.
    for (const TJournalEntry& made : S.UndoTemps)
        if (IsInode(at, made.CreatedDev, made.CreatedIno)) {
            RemoveOwn(made.Temp, S.CopyDev, S.CopyIno);
            return {};
        }
    if (!IsInode(at, S.CopyDev, S.CopyIno))
        return QStringLiteral("a file now occupies the old place");
    const TPlace temp = Open(S.Temp);
    struct stat tempSt {};
    if (StatAt(temp, tempSt) && S_ISREG(tempSt.st_mode) && IsInode(tempSt, S.Dev, S.Ino)) {
        if (const int error =
                platform::ExchangeNames(temp.Dir.get(), temp.Name, source.Dir.get(), source.Name))
            return SystemText(error);
        RemoveOwn(S.Temp, S.CopyDev, S.CopyIno);
        return {};
    }
    return NewCopyUnder(source, at);
}

QString TItemUndo::NewCopyUnder(const TPlace& name, const struct stat& linked) {
    platform::TSavedMetadata saved;
    if (!platform::DecodeMetadata(S.Meta, saved))
        return QStringLiteral("the journal holds no metadata of the replaced file");
    TUniqueFd data(
        ::openat(name.Dir.get(), name.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat dataSt {};
    if (!data.valid() || ::fstat(data.get(), &dataSt) != 0)
        return SystemText(errno);
    if (!IsInode(dataSt, linked.st_dev, linked.st_ino))
        return QStringLiteral("a file now occupies the old place");
    const QByteArray copyName =
        ".kestrix-undo-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(FItem) + ".tmp";
    const QByteArray copyPath = JoinPath(platform::SplitPath(S.Source).Folder, copyName);
    bool journaled = true;
    platform::TCopyOptions options;
    options.Metadata = &saved;
    QStringList warnings;
    options.Warnings = &warnings;
    // Journaled with its inode before a byte is written: a killed undo leaves nothing unknown.
    options.OnCreated = [&](const struct stat& created) {
        TJournalEntry entry;
        entry.Action = FAction;
        entry.Item = FItem;
        entry.Event = QStringLiteral("undo-created");
        entry.Operation = S.Operation;
        entry.Source = S.Source;
        entry.Temp = copyPath;
        entry.CreatedDev = created.st_dev;
        entry.CreatedIno = created.st_ino;
        journaled = FJournal.Append(entry) && FJournal.Flush();
    };
    int error = platform::CopyVerified(data.get(), dataSt, name.Dir.get(), copyName, options);
    if (error == 0 && !journaled)
        error = EIO;
    struct stat copySt {};
    if (error == 0 && ::fstatat(name.Dir.get(), copyName.constData(), &copySt, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (error != 0) {
        if (copySt.st_ino != 0)
            RemoveOwn(copyPath, copySt.st_dev, copySt.st_ino);
        return SystemText(error);
    }
    if (!warnings.isEmpty()) {
        RemoveOwn(copyPath, copySt.st_dev, copySt.st_ino);
        return QStringLiteral("the metadata cannot be given back: %1")
            .arg(warnings.join(QStringLiteral("; ")));
    }
    error = platform::ExchangeNames(name.Dir.get(), copyName, name.Dir.get(), name.Name);
    if (error != 0) {
        RemoveOwn(copyPath, copySt.st_dev, copySt.st_ino);
        return SystemText(error);
    }
    // What the swap took from the name must be the link: a file saved over it since goes back.
    struct stat swapped {};
    if (::fstatat(name.Dir.get(), copyName.constData(), &swapped, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsInode(swapped, linked.st_dev, linked.st_ino)) {
        if (platform::ExchangeNames(name.Dir.get(), copyName, name.Dir.get(), name.Name) == 0)
            RemoveOwn(copyPath, copySt.st_dev, copySt.st_ino);
        return QStringLiteral("a file now occupies the old place");
    }
    const int removed = RemoveOwn(copyPath, linked.st_dev, linked.st_ino);
    if (::fsync(name.Dir.get()) != 0 && removed == 0)
        return SystemText(errno);
    return removed == 0 ? QString()
                        : QStringLiteral("restored, but a link to the kept copy stays as \"%1\": %2")
                              .arg(PathText(copyPath), SystemText(removed));
}

} // namespace kestrix::actions::undo
