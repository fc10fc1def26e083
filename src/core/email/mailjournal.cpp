/*
 * Keeps the e-mail action journal as an append-only file of JSON lines, and reads it back to undo
 * the last action. Begin shortens the file when it is large, makes a fresh action id in FAction
 * and writes a begin line; Intent and Done tag their lines with that id, so for each action Begin
 * must be called before them. LastAction replays every line, rebuilding the actions in order and
 * dropping those that an undone line names. UndoLastMailAction marks that action undone, then
 * moves its e-mails back, newest first. Every line goes through Write, which appends, syncs and
 * throws TMailStoreError when either fails.
 */
#include "core/email/mailjournal.h"

#include "core/email/mailstore.h"
#include "core/platform/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Stamps the event with the current UTC time (ISO, with milliseconds) and ends it with a single
// newline, so each event is exactly one line of compact JSON.
QByteArray Line(QJsonObject object) {
    object.insert(u"Time"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QString MailJournalPath(const QString& fileActionJournal) {
    return QFileInfo(fileActionJournal).dir().filePath(u"mailactions.jsonl"_s);
}

void TMailJournal::Write(QByteArray line) {
    // Read as well as write: the last byte tells whether a crash tore the last line.
    TUniqueFd fd(::open(QFile::encodeName(FPath).constData(),
                        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        throw TMailStoreError(
            u"Cannot write the e-mail action journal \"%1\": %2"_s.arg(FPath, SystemText(errno)));
    // A line torn by a crash is ended first, so that it spoils no other.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        char last = '\n';
        // Reads only the file's last byte; if it is not a newline, the previous write was torn and
        // this line starts on a fresh one.
        if (::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
            line.prepend('\n');
    }
    const ssize_t n = ::write(fd.get(), line.constData(), std::size_t(line.size()));
    // A short write sets no errno, so ENOSPC is reported for it; errno is used when write failed
    // outright (n < 0) or when the write was whole and fdatasync failed.
    if (n != line.size() || ::fdatasync(fd.get()) != 0)
        throw TMailStoreError(u"Cannot write the e-mail action journal \"%1\": %2"_s.arg(
            FPath, SystemText(n < 0 || n == line.size() ? errno : ENOSPC)));
}

// The journal is read whole to find the last action: past MaxBytes its older actions go, the
// newer half kept (whole actions only), so that reading it stays quick.
void TMailJournal::Trim() const {
    constexpr qint64 MaxBytes = 4 * 1024 * 1024;
    QFile file(FPath);
    if (file.size() <= MaxBytes || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = file.readAll();
    file.close();
    // The search for the first kept action starts half of MaxBytes before the end: for a 5 MiB
    // file, 2 MiB from the start. When no begin follows that point, the file is left as it is.
    qsizetype cut = all.size() - MaxBytes / 2;
    for (;;) {
        cut = all.indexOf("\"Event\":\"begin\"", cut);
        if (cut < 0)
            return;
        const qsizetype lineStart = all.lastIndexOf('\n', cut) + 1;
        // A begin found on the first line would keep the whole file, so the search moves one byte
        // past it. Otherwise cut backs up to the start of the begin's line, so the kept text
        // starts with a whole line.
        if (lineStart > 0) {
            cut = lineStart;
            break;
        }
        ++cut;
    }
    // Written beside the journal, synced, then renamed over it, so a crash leaves either the old
    // journal or the new one, both whole.
    const QString temporary = FPath + u".new"_s;
    TUniqueFd fd(::open(QFile::encodeName(temporary).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    const QByteArray kept = all.mid(cut);
    if (!fd.valid() || ::write(fd.get(), kept.constData(), std::size_t(kept.size())) != kept.size() ||
        ::fsync(fd.get()) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(FPath).constData()) != 0)
        throw TMailStoreError(
            u"Cannot shorten the e-mail action journal \"%1\": %2"_s.arg(FPath, SystemText(errno)));
}

void TMailJournal::Begin(const QString& kind) {
    // The data folder of a user who never acted on files yet.
    if (const QString folder = QFileInfo(FPath).path(); !QDir().mkpath(folder))
        throw TMailStoreError(u"Cannot create the folder of the e-mail action journal \"%1\"."_s.arg(folder));
    // Trimmed before the begin line is written, so the new action lands in the shortened file.
    Trim();
    FAction = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Write(Line({{u"Event"_s, u"begin"_s}, {u"Action"_s, FAction}, {u"Kind"_s, kind}}));
}

void TMailJournal::Intent(const QString& store, const QString& item, const QString& from) {
    Write(Line({{u"Event"_s, u"intent"_s},
                {u"Action"_s, FAction},
                {u"Store"_s, store},
                {u"Item"_s, item},
                {u"From"_s, from}}));
}

void TMailJournal::Done(const QString& store, const QString& item, const QString& from, const QString& now) {
    Write(Line({{u"Event"_s, u"done"_s},
                {u"Action"_s, FAction},
                {u"Store"_s, store},
                {u"Item"_s, item},
                {u"From"_s, from},
                {u"Now"_s, now}}));
}

void TMailJournal::Undone(const QString& id) {
    Write(Line({{u"Event"_s, u"undone"_s}, {u"Action"_s, id}}));
}

TMailAction TMailJournal::LastAction() const {
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<TMailAction> actions;
    while (!file.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        const QString event = o.value(u"Event"_s).toString();
        const QString id = o.value(u"Action"_s).toString();
        if (event == u"begin") {
            actions.push_back({id, o.value(u"Kind"_s).toString(), {}});
            continue;
        }
        // Searched from the newest action, where a line's action usually is; lines of an action
        // whose begin was trimmed away match nothing and are skipped.
        const auto action =
            std::find_if(actions.rbegin(), actions.rend(), [&](const TMailAction& a) { return a.Id == id; });
        if (action == actions.rend())
            continue;
        // Removing an undone action lets a later call find the action before it, so repeated undos
        // walk further back.
        if (event == u"undone")
            actions.erase(std::next(action).base());
        else if (event == u"done" && !o.value(u"Now"_s).toString().isEmpty())
            action->Moved.push_back({o.value(u"Store"_s).toString(), o.value(u"Item"_s).toString(),
                                     o.value(u"From"_s).toString(), o.value(u"Now"_s).toString()});
    }
    // Actions that only wrote intents, such as one cut short before any done, are passed over.
    for (auto a = actions.rbegin(); a != actions.rend(); ++a)
        if (!a->Moved.empty())
            return *a;
    return {};
}

TMailUndoReport UndoLastMailAction(TMailStore& store, TMailJournal& journal) {
    const TMailAction action = journal.LastAction();
    TMailUndoReport report;
    // Total counts every e-mail of the action; report.Back, which lists those that came back, may
    // be shorter.
    report.Total = int(action.Moved.size());
    if (action.Id.isEmpty())
        return report;
    // Marked first: an undo cut short is not offered again over e-mails already back.
    journal.Undone(action.Id);
    // Newest move first, so the e-mails go back in the reverse of the order in which they left.
    for (auto m = action.Moved.rbegin(); m != action.Moved.rend(); ++m) {
        try {
            const TMailItemPtr item = store.GetItemFromID(m->Now, m->Store);
            const TMailFolderPtr folder = store.GetFolderFromID(m->From, m->Store);
            if (!item || !folder)
                continue;
            item->Move(*folder);
            report.Back.push_back({m->Store, m->Item, item->EntryID()});
        } catch (const TMailItemError&) {
            // This e-mail stays where it is; the count says so.
        } catch (const TMailStoreError& e) {
            report.Error = e.Message();
            // A store failure stops the undo; the rest stay where they are, and the action is
            // already marked undone.
            break;
        }
    }
    return report;
}

} // namespace kestrix::email
