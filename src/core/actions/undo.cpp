#include "actions/undo.h"

#include "actions/actionitem.h"
#include "actions/trash.h"
#include "platform/filenames.h"
#include "platform/safefs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <QFile>
#include <unistd.h>

namespace kestrix::actions {

namespace {

struct TItemState {
    TJournalEntry Start;
    QString Final; // done, failed, or empty
    bool Undone = false;
    bool HasStart = false;
};

bool Undoable(const TItemState& s) {
    if (s.Undone || !s.HasStart)
        return false;
    const QString& op = s.Start.Operation;
    if (op != u"trash" && op != u"move" && op != u"rename")
        return false;
    return s.Final.isEmpty() || s.Final == u"done";
}

// Items per action in journal order.
std::map<QString, std::map<int, TItemState>> Fold(const std::vector<TJournalEntry>& entries,
                                                  std::vector<QString>& order) {
    std::map<QString, std::map<int, TItemState>> actions;
    for (const TJournalEntry& e : entries) {
        if (!actions.count(e.Action))
            order.push_back(e.Action);
        TItemState& s = actions[e.Action][e.Item];
        if (e.Event == u"start") {
            s.Start = e;
            s.HasStart = true;
            s.Final.clear();
        } else if (e.Event == u"done" || e.Event == u"failed") {
            if (!s.HasStart)
                s.Start = e;
            s.Final = e.Event;
        } else if (e.Event == u"placed") {
            s.Start.Dest = e.Dest; // the final name, after collision renaming
        } else if (e.Event == u"undone") {
            s.Undone = true;
        }
    }
    return actions;
}

struct TPlace {
    TUniqueFd Dir;
    QByteArray Name;
};

TPlace Open(const QByteArray& path, bool create) {
    const auto [folder, name] = platform::SplitPath(path);
    return {create ? platform::MakeFoldersNoFollow(folder) : platform::OpenFolderNoFollow(folder), name};
}

bool RegularAt(const TPlace& place, struct stat& st) {
    return place.Dir.valid() &&
           ::fstatat(place.Dir.get(), place.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Brings `from` back to `to`, never replacing; across file systems by a verified copy.
QString MoveBack(const QByteArray& from, const QByteArray& to, std::int64_t size) {
    TPlace source = Open(from, false);
    struct stat st {};
    if (!RegularAt(source, st))
        return QStringLiteral("no longer at its new place");
    if (size >= 0 && st.st_size != size)
        return QStringLiteral("changed at its new place");
    TPlace target = Open(to, true);
    if (!target.Dir.valid())
        return QStringLiteral("the old folder cannot be made: %1").arg(SystemText(errno));
    if (platform::NameTaken(target.Dir.get(), target.Name))
        return QStringLiteral("a file now occupies the old place");
    int error = platform::RenameNoReplace(source.Dir.get(), source.Name, target.Dir.get(), target.Name);
    if (error == EXDEV) {
        TUniqueFd src(::openat(source.Dir.get(), source.Name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!src.valid())
            return SystemText(errno);
        const QByteArray temp = ".kestrix-undo-" + QByteArray::number(::getpid()) + ".tmp";
        error = platform::CopyVerified(src.get(), st, target.Dir.get(), temp);
        if (error == 0) {
            error = platform::RenameNoReplace(target.Dir.get(), temp, target.Dir.get(), target.Name);
            if (error != 0)
                ::unlinkat(target.Dir.get(), temp.constData(), 0);
            else if (::unlinkat(source.Dir.get(), source.Name.constData(), 0) != 0)
                error = errno;
        }
    }
    if (error == EEXIST)
        return QStringLiteral("a file now occupies the old place");
    return error ? SystemText(error) : QString();
}

void RemoveIfRegular(const QByteArray& path) {
    TPlace place = Open(path, false);
    struct stat st {};
    if (RegularAt(place, st))
        ::unlinkat(place.Dir.get(), place.Name.constData(), 0);
}

bool Exists(const QByteArray& path) {
    TPlace place = Open(path, false);
    return place.Dir.valid() && platform::NameTaken(place.Dir.get(), place.Name);
}

// A cross-file-system copy left beside a source that is still complete: the copy goes when it is
// byte for byte the source.
bool RemoveIdenticalCopy(const QByteArray& source, const QByteArray& copy) {
    TPlace a = Open(source, false), b = Open(copy, false);
    struct stat sa {
    }, sb{};
    if (!RegularAt(a, sa) || !RegularAt(b, sb) || sa.st_size != sb.st_size ||
        (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino))
        return false;
    TUniqueFd fa(::openat(a.Dir.get(), a.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    TUniqueFd fb(::openat(b.Dir.get(), b.Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fa.valid() || !fb.valid() || !platform::SameContent(fa.get(), fb.get()))
        return false;
    return ::unlinkat(b.Dir.get(), b.Name.constData(), 0) == 0;
}

QString UndoItem(const TItemState& s) {
    const TJournalEntry& e = s.Start;
    const bool finished = s.Final == u"done";
    if (e.Operation == u"trash") {
        const bool inTrash = Exists(e.Dest);
        if (!finished && !inTrash) {
            // The file never reached the trash: only the information file is left to remove.
            if (Exists(e.Source))
                RemoveIfRegular(e.TrashInfo);
            return {};
        }
        // The trash entry must still be ours: its information file names the old place.
        if (TrashInfoOriginalPath(e.TrashInfo) != e.Source)
            return QStringLiteral("no longer in the trash");
        const QString reason = MoveBack(e.Dest, e.Source, e.Size);
        if (reason.isEmpty())
            RemoveIfRegular(e.TrashInfo);
        return reason;
    }
    if (!e.Temp.isEmpty())
        RemoveIfRegular(e.Temp);
    if (!finished && Exists(e.Source)) {
        if (!e.Temp.isEmpty() && Exists(e.Dest))
            RemoveIdenticalCopy(e.Source, e.Dest);
        return {};
    }
    return MoveBack(e.Dest, e.Source, e.Size);
}

} // namespace

std::vector<TJournalAction> ListActions(const std::vector<TJournalEntry>& entries) {
    std::vector<QString> order;
    const auto actions = Fold(entries, order);
    std::vector<TJournalAction> list;
    for (const QString& id : order) {
        TJournalAction action;
        action.Id = id;
        for (const auto& [number, s] : actions.at(id)) {
            if (action.Items == 0) {
                action.Operation = s.Start.Operation;
                action.Time = s.Start.Time;
            }
            ++action.Items;
            action.Done += s.Final == u"done";
            action.Failed += s.Final == u"failed";
            action.Unfinished += s.HasStart && s.Final.isEmpty();
            action.Undone += s.Undone;
            action.Undoable += Undoable(s);
        }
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
        for (const auto& [number, s] : actions.at(*id))
            if (Undoable(s))
                report.ActionId = *id;
    if (report.ActionId.isEmpty())
        return report;
    TActionJournal journal(journalPath);
    const auto& items = actions.at(report.ActionId);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TItemState& s = it->second;
        if (!Undoable(s))
            continue;
        TUndoItem item;
        item.Path = PathText(s.Start.Source);
        item.Reason = UndoItem(s);
        item.Restored = item.Reason.isEmpty();
        TJournalEntry entry = s.Start;
        entry.Event = item.Restored ? QStringLiteral("undone") : QStringLiteral("undo-failed");
        entry.Time.clear();
        entry.Reason = item.Reason;
        if (!journal.Append(entry) && report.Error.isEmpty())
            report.Error = journal.Error();
        (item.Restored ? report.Restored : report.Failed)++;
        report.Items.push_back(item);
    }
    if (!journal.Flush() && report.Error.isEmpty())
        report.Error = journal.Error();
    return report;
}

} // namespace kestrix::actions
