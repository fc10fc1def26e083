#include "actions/actionjournal.h"

#include "platform/filenames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>
#include <unistd.h>

namespace kestrix::actions {

namespace {

constexpr qint64 MaxJournalRead = 64LL * 1024 * 1024;

QString Encode(const QByteArray& path) {
    return QString::fromLatin1(path.toPercentEncoding("/ "));
}
QByteArray Decode(const QJsonValue& value) {
    return QByteArray::fromPercentEncoding(value.toString().toLatin1());
}

} // namespace

QByteArray JournalLine(const TJournalEntry& e) {
    QJsonObject o;
    o[u"action"] = e.Action;
    o[u"item"] = e.Item;
    o[u"event"] = e.Event;
    o[u"op"] = e.Operation;
    o[u"source"] = Encode(e.Source);
    if (!e.Dest.isEmpty())
        o[u"dest"] = Encode(e.Dest);
    if (!e.TrashInfo.isEmpty())
        o[u"trashinfo"] = Encode(e.TrashInfo);
    if (!e.Temp.isEmpty())
        o[u"temp"] = Encode(e.Temp);
    if (!e.Hidden.isEmpty())
        o[u"hidden"] = Encode(e.Hidden);
    if (e.Ino != 0) {
        o[u"dev"] = QString::number(e.Dev);
        o[u"ino"] = QString::number(e.Ino);
    }
    if (e.CreatedIno != 0) {
        o[u"cdev"] = QString::number(e.CreatedDev);
        o[u"cino"] = QString::number(e.CreatedIno);
    }
    if (e.Count != 0)
        o[u"count"] = static_cast<double>(e.Count);
    o[u"size"] = static_cast<double>(e.Size);
    o[u"time"] = e.Time;
    if (!e.Reason.isEmpty())
        o[u"reason"] = e.Reason;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool ParseJournalLine(const QByteArray& line, TJournalEntry& e) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    e.Action = o[u"action"].toString();
    e.Item = o[u"item"].toInt();
    e.Event = o[u"event"].toString();
    e.Operation = o[u"op"].toString();
    e.Source = Decode(o[u"source"]);
    e.Dest = Decode(o[u"dest"]);
    e.TrashInfo = Decode(o[u"trashinfo"]);
    e.Temp = Decode(o[u"temp"]);
    e.Hidden = Decode(o[u"hidden"]);
    // 64-bit identities as decimal texts: a JSON number would lose their low bits.
    e.Dev = o[u"dev"].toString().toULongLong();
    e.Ino = o[u"ino"].toString().toULongLong();
    e.CreatedDev = o[u"cdev"].toString().toULongLong();
    e.CreatedIno = o[u"cino"].toString().toULongLong();
    e.Count = static_cast<std::int64_t>(o[u"count"].toDouble());
    e.Size = static_cast<std::int64_t>(o[u"size"].toDouble());
    e.Time = o[u"time"].toString();
    e.Reason = o[u"reason"].toString();
    return !e.Action.isEmpty() && !e.Event.isEmpty();
}

TActionJournal::TActionJournal(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        FError = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return;
    }
    FFd.reset(::open(EncodeFileName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                     0600));
    if (!FFd.valid())
        FError = QStringLiteral("Cannot open the action journal \"%1\": %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool TActionJournal::Append(TJournalEntry entry) {
    if (!FFd.valid())
        return false;
    if (entry.Time.isEmpty())
        entry.Time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray line = JournalLine(entry);
    const ssize_t n = ::write(FFd.get(), line.constData(), static_cast<std::size_t>(line.size()));
    if (n != line.size()) {
        FError = QStringLiteral("Cannot write the action journal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
        return false;
    }
    return true;
}

bool TActionJournal::Begin(TJournalEntry entry) {
    entry.Event = QStringLiteral("begin");
    entry.Item = 0;
    return Append(std::move(entry)) && Flush();
}

bool TActionJournal::Flush() {
    if (!FFd.valid())
        return true;
    if (::fdatasync(FFd.get()) != 0) {
        FError = QStringLiteral("Cannot write the action journal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

std::vector<TJournalEntry> ReadJournal(const QString& path, QString& error) {
    std::vector<TJournalEntry> entries;
    QFile file(path);
    if (!file.exists())
        return entries;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the action journal \"%1\".").arg(path);
        return entries;
    }
    if (file.size() > MaxJournalRead) {
        file.seek(file.size() - MaxJournalRead);
        file.readLine(); // the first line is likely cut
    }
    for (const QByteArray& line : file.read(MaxJournalRead).split('\n')) {
        TJournalEntry entry;
        if (!line.trimmed().isEmpty() && ParseJournalLine(line, entry))
            entries.push_back(entry);
    }
    return entries;
}

QString DefaultJournalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestrix/actions.jsonl");
}

QString NewActionId() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace kestrix::actions
