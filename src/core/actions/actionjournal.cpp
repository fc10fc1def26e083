/*
 * Keeps the action journal as one JSON-lines file per action. The files live in a folder named
 * after the journal path plus ".d", and each is named with an eight-digit sequence number, a dash,
 * the percent-encoded action id and ".jsonl". TActionJournal opens that folder once. Begin starts
 * a fresh file for an action, Append writes lines at once, AppendLater only buffers them, and
 * Flush writes and syncs. ReadJournal gathers the lines of an older single-file journal at the
 * path itself, when one is there, followed by every action file in sequence order. PruneJournal
 * removes the oldest files while the journal exceeds its size or age limit, and never removes the
 * newest action file.
 */
#include "core/actions/actionjournal.h"

#include "core/actions/undo.h"
#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::actions {

namespace {

// The folder is opened without following a link at its last component; files inside it are then
// reached relative to this descriptor.
constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The width of the zero-padded sequence number, as in "00000012-<id>.jsonl".
constexpr int SeqDigits = 8;

// Reverses the percent encoding used for paths; the JSON text is ASCII, so Latin-1 maps each
// character to one byte.
QByteArray Decode(const QJsonValue& value) {
    return QByteArray::fromPercentEncoding(value.toString().toLatin1());
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The journal's name with its folder resolved to a real path (the data folder may be a link);
// the name as given when the folder does not exist.
QString RealJournalPath(const QString& path) {
    const QFileInfo info(path);
    const QByteArray folder = EncodeFileName(info.absolutePath());
    char resolved[PATH_MAX];
    if (::realpath(folder.constData(), resolved) == nullptr)
        return info.absoluteFilePath();
    QString real = DecodeFileName(resolved);
    // Only the folder is resolved: a link at the file name itself stays as it is, so the lstat
    // checks made by callers see the link.
    return JoinPath(real, info.fileName());
}

// One action file found in the journal folder. Id is cut from the file name; Size and MTime come
// from fstatat and drive pruning.
struct TActionFile {
    long long Seq = 0;
    QByteArray Name;
    QByteArray Id; // percent-encoded action id
    std::int64_t Size = 0;
    std::time_t MTime = 0;
};

// Percent-encoding keeps "/" and other unsafe bytes out of the file name; ListActionFiles compares
// this text with the middle of each name.
QByteArray FileId(const QString& action) {
    return action.toUtf8().toPercentEncoding();
}

// The action files of a journal folder, oldest first.
std::vector<TActionFile> ListActionFiles(int folder) {
    std::vector<TActionFile> files;
    // The descriptor is duplicated because closedir closes the one handed to fdopendir, and the
    // caller's descriptor must stay open.
    const int fd = ::dup(folder);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return files;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The shortest accepted name is 8 digits, a dash, a one-character id and ".jsonl": 16
        // characters, one more than SeqDigits + 7.
        if (name.size() <= SeqDigits + 7 || name[SeqDigits] != '-' || !name.endsWith(".jsonl"))
            continue;
        bool ok = false;
        TActionFile file;
        file.Seq = name.left(SeqDigits).toLongLong(&ok);
        // A prefix that is not a number, such as "abcdefgh-x.jsonl", is skipped.
        if (!ok)
            continue;
        file.Name = name;
        // The id lies between the dash and ".jsonl". For "00000003-ab.jsonl" (17 characters) this
        // is mid(9, 17 - 8 - 7 = 2) = "ab".
        file.Id = name.mid(SeqDigits + 1, name.size() - SeqDigits - 7);
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so links and other non-regular entries are
        // left out.
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        file.Size = st.st_size;
        file.MTime = st.st_mtim.tv_sec;
        files.push_back(file);
    }
    ::closedir(dir);
    // Ordered by number, not by name or by modification time.
    std::sort(files.begin(), files.end(),
              [](const TActionFile& a, const TActionFile& b) { return a.Seq < b.Seq; });
    return files;
}

// Lines are split at "\n", and a last line without one is parsed too. Blank lines, lines that do
// not parse, and lines lacking an action or an event are dropped silently, so a torn line costs
// only itself.
void ParseLines(const QByteArray& data, std::vector<TJournalEntry>& entries) {
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype end = data.indexOf('\n', from);
        if (end < 0)
            end = data.size();
        const QByteArray line = data.mid(from, end - from);
        TJournalEntry entry;
        if (!line.trimmed().isEmpty() && ParseJournalLine(line, entry))
            entries.push_back(std::move(entry));
        from = end + 1;
    }
}

bool ReadWhole(int fd, QByteArray& data) {
    QFile file;
    // With AutoCloseHandle, QFile takes over the descriptor. If opening fails, it is closed here
    // instead, so the caller never closes it in either case.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    data = file.readAll();
    // A read error returns false; data may still hold part of the file.
    return file.error() == QFileDevice::NoError;
}

bool ReadActionFile(int folder, const QByteArray& name, std::vector<TJournalEntry>& entries) {
    // O_NOFOLLOW makes a link in place of an action file fail to open rather than be read.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    QByteArray data;
    // ReadJournal looks at errno after a failure: ENOENT, a file removed between listing and
    // opening, is not treated as an error.
    if (fd < 0 || !ReadWhole(fd, data))
        return false;
    ParseLines(data, entries);
    return true;
}

// A file that does not end in a line break ends in a torn line: it is ended first, so the next
// line stays whole (the descriptor is opened for reading too, to look at the last byte).
bool EndTornLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // An empty file has no torn line to end.
    if (st.st_size == 0)
        return true;
    char last = 0;
    if (::pread(fd, &last, 1, st.st_size - 1) != 1)
        return false;
    // pread reads the last byte without moving the file position. With O_APPEND, the added line
    // break goes to the end. For example, a file ending "…\"size\":12" after a crash gets a "\n",
    // so that fragment fails to parse on its own while the next line stays whole.
    return last == '\n' || ::write(fd, "\n", 1) == 1;
}

} // namespace

namespace {

// A JSON line written by hand: a QJsonObject and its document cost some 40 µs a line, several
// times the file step the line is written for. ParseJournalLine reads it with Qt's parser.
class TJsonLine {
public:
    // Reserving 512 bytes up front lets lines shorter than that be built without reallocating.
    TJsonLine() { FText.reserve(512); }
    // An all-ASCII value is copied character by character. Any other value goes through its UTF-8
    // bytes, and Char copies each of those unchanged because every byte of a multi-byte sequence
    // is at least 0x80.
    void Text(const char* key, const QString& value) {
        // Ids, events and times are ASCII: no conversion for them.
        const bool ascii =
            std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            Raw(key, value.toUtf8());
            return;
        }
        Key(key);
        FText += '"';
        for (const QChar c : value)
            Char(static_cast<char>(c.unicode()));
        FText += '"';
    }
    void Raw(const char* key, const QByteArray& value) {
        Key(key);
        FText += '"';
        for (const char c : value)
            Char(c);
        FText += '"';
    }
    // A path as QByteArray::toPercentEncoding("/ ") writes it: everything but unreserved
    // characters, "/" and " " as %XX.
    void Path(const char* key, const QByteArray& path) {
        Key(key);
        FText += '"';
        const char* at = path.constData();
        const char* const end = at + path.size();
        while (at != end) {
            const char* run = at;
            // Runs of safe bytes are copied in one append; every other byte becomes %XX in
            // upper-case hex. For example, byte 0xC3 becomes "%C3" and "%" itself becomes "%25",
            // which Decode turns back into the original bytes.
            while (at != end && PathSafe[static_cast<unsigned char>(*at)])
                ++at;
            FText.append(run, at);
            if (at == end)
                break;
            const auto u = static_cast<unsigned char>(*at++);
            const char escaped[] = {'%', Hex[u >> 4], Hex[u & 15]};
            FText.append(escaped, sizeof escaped);
        }
        FText += '"';
    }
    // A plain JSON number: ParseJournalLine reads it as a double, which is exact only up to 2^53.
    void Number(const char* key, std::int64_t value) { Digits(key, value, false); }
    // As a text: a JSON number would round a 64-bit identity.
    void Unsigned(const char* key, std::uint64_t value) { Digits(key, value, true); }
    QByteArray Done() {
        // A line with no key becomes "{}". Every line ends in "\n", the separator ParseLines
        // splits on.
        FText += FText.empty() ? "{}\n" : "}\n";
        return QByteArray(FText.data(), static_cast<qsizetype>(FText.size()));
    }

private:
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Computed at compile time. Letters, digits, "-", ".", "_", "~", "/" and " " pass unchanged;
    // "%" is escaped, so a literal percent sign cannot be mistaken for an escape.
    static constexpr std::array<bool, 256> PathSafe = [] {
        std::array<bool, 256> safe{};
        for (int c = 0; c < 256; ++c)
            safe[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                                c == '~' || c == '/' || c == ' ';
        return safe;
    }();
    void Char(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && c != '"' && c != '\\') {
            FText += c;
        } else if (u >= 0x20) {
            FText += '\\';
            FText += c;
        } else {
            FText += "\\u00";
            FText += Hex[u >> 4];
            FText += Hex[u & 15];
        }
    }
    void Key(const char* key) {
        // The first key opens the object and later keys add a comma before themselves; Done closes
        // the object.
        FText += FText.empty() ? "{\"" : ",\"";
        FText += key;
        FText += "\":";
    }
    template <typename T> void Digits(const char* key, T value, bool quoted) {
        Key(key);
        // 24 characters hold any 64-bit value: at most 20 digits plus a sign.
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if (quoted)
            FText += '"';
        FText.append(digits, end);
        if (quoted)
            FText += '"';
    }
    std::string FText;
};

// Now in UTC as Qt::ISODateWithMs writes it ("2026-12-14T06:53:30.123Z"), without its cost.
QString UtcNowText() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    // A fixed-width template whose digits are overwritten in place; each field is filled right to
    // left with leading zeros.
    char text[] = "0000-00-00T00:00:00.000Z";
    // put writes the lowest `digits` decimal digits of value ending at at + digits - 1. For
    // example, put(5, 2, 3) writes "03" at positions 5 and 6.
    const auto put = [&](int at, int digits, long value) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, utc.tm_year + 1900);
    put(5, 2, utc.tm_mon + 1);
    put(8, 2, utc.tm_mday);
    put(11, 2, utc.tm_hour);
    put(14, 2, utc.tm_min);
    put(17, 2, utc.tm_sec);
    // Nanoseconds are cut down to milliseconds, not rounded: 123456789 ns gives "123".
    put(20, 3, now.tv_nsec / 1000000);
    // sizeof text - 1 leaves out the terminating zero.
    return QString::fromLatin1(text, sizeof text - 1);
}

} // namespace

// The keys are written in a fixed order. Optional paths, identities and the count are written only
// when non-empty or nonzero. Dev is written only together with a nonzero Ino, and CreatedDev only
// with a nonzero CreatedIno. ParseJournalLine reads an absent key as empty or zero.
QByteArray JournalLine(const TJournalEntry& e) {
    TJsonLine o;
    o.Text("action", e.Action);
    o.Number("item", e.Item);
    o.Text("event", e.Event);
    o.Text("op", e.Operation);
    o.Path("source", e.Source);
    if (!e.Dest.isEmpty())
        o.Path("dest", e.Dest);
    if (!e.TrashInfo.isEmpty())
        o.Path("trashinfo", e.TrashInfo);
    if (!e.Temp.isEmpty())
        o.Path("temp", e.Temp);
    if (!e.Hidden.isEmpty())
        o.Path("hidden", e.Hidden);
    if (!e.Meta.isEmpty())
        o.Path("meta", e.Meta);
    if (e.Ino != 0) {
        o.Unsigned("dev", e.Dev);
        o.Unsigned("ino", e.Ino);
    }
    if (e.CreatedIno != 0) {
        o.Unsigned("cdev", e.CreatedDev);
        o.Unsigned("cino", e.CreatedIno);
    }
    if (e.Count != 0)
        o.Number("count", e.Count);
    o.Number("size", e.Size);
    o.Text("time", e.Time);
    if (!e.Reason.isEmpty())
        o.Text("reason", e.Reason);
    return o.Done();
}

// Returns false for text that is not a JSON object, or whose action or event is empty; any other
// key may be missing.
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
    e.Meta = Decode(o[u"meta"]);
    // 64-bit identities as decimal texts: a JSON number would lose their low bits.
    e.Dev = o[u"dev"].toString().toULongLong();
    e.Ino = o[u"ino"].toString().toULongLong();
    e.CreatedDev = o[u"cdev"].toString().toULongLong();
    e.CreatedIno = o[u"cino"].toString().toULongLong();
    // count and size come back as doubles, so values beyond 2^53 lose their low bits.
    e.Count = static_cast<std::int64_t>(o[u"count"].toDouble());
    e.Size = static_cast<std::int64_t>(o[u"size"].toDouble());
    e.Time = o[u"time"].toString();
    e.Reason = o[u"reason"].toString();
    // The fields are filled even when false is returned; ParseLines then drops the entry.
    return !e.Action.isEmpty() && !e.Event.isEmpty();
}

QString JournalFolder(const QString& path) {
    // For example, "actions.jsonl" becomes "actions.jsonl.d".
    return path + QStringLiteral(".d");
}

// On any failure, FError is set and FFolder stays invalid, so Append, AppendLater and Begin then
// do nothing; Append and Begin return false.
TActionJournal::TActionJournal(const QString& path, TJournalLimits limits) : FLimits(limits) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        FError = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return;
    }
    // The path is resolved only after mkpath, so realpath can find the folder.
    FPath = RealJournalPath(path);
    // The earlier single-file journal lives at the name itself: anything else there is no journal.
    struct stat st {};
    // A regular file here is an older single-file journal and is kept and read. Anything else, a
    // folder or a link included, refuses the journal with the EISDIR text.
    if (::lstat(EncodeFileName(FPath).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        FError = QStringLiteral("Cannot open the action journal \"%1\": %2").arg(path, SystemText(EISDIR));
        return;
    }
    const QByteArray actions = EncodeFileName(JournalFolder(FPath));
    // Mode 0700 gives access to the owner only; a folder that already exists is accepted as it is.
    if (::mkdir(actions.constData(), 0700) != 0 && errno != EEXIST) {
        FError = QStringLiteral("Cannot open the action journal \"%1\": %2").arg(path, SystemText(errno));
        return;
    }
    // DirFlags holds O_NOFOLLOW, so a link in place of the ".d" folder fails to open.
    FFolder.reset(::open(actions.constData(), DirFlags));
    if (!FFolder.valid())
        FError = QStringLiteral("Cannot open the action journal \"%1\": %2").arg(path, SystemText(errno));
}

TActionJournal::~TActionJournal() {
    WritePending(); // an action ended by an exception: its last lines still count
}

// When the same action is already open and fresh is false, its file is kept. Otherwise lines
// buffered for the previous action are written first, so none reach the wrong file. A non-fresh
// action reopens its own file when one is listed; a fresh action, or one with no file, gets a new
// file.
bool TActionJournal::OpenAction(const QString& id, bool fresh) {
    if (FFd.valid() && FActionId == id && !fresh)
        return true;
    WritePending();
    FFd.reset();
    FActionId.clear();
    const QByteArray fileId = FileId(id);
    const std::vector<TActionFile> files = ListActionFiles(FFolder.get());
    if (!fresh)
        for (const TActionFile& file : files)
            if (file.Id == fileId) {
                // O_RDWR rather than write-only, because EndTornLine reads the last byte.
                FFd.reset(::openat(FFolder.get(), file.Name.constData(),
                                   O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
                if (!FFd.valid() || !EndTornLine(FFd.get())) {
                    FError = QStringLiteral("Cannot write the action journal: %1").arg(SystemText(errno));
                    FFd.reset();
                    return false;
                }
                FActionId = id;
                return true;
            }
    // Numbering starts one past the highest listed number; for example, files 7 and 9 lead to a
    // try at 00000010. O_EXCL fails on a name that is already taken, and the loop then moves to
    // the next number, so two writers never share one file.
    long long seq = files.empty() ? 1 : files.back().Seq + 1;
    for (;; ++seq) {
        const QByteArray name =
            QByteArray::number(seq).rightJustified(SeqDigits, '0') + '-' + fileId + ".jsonl";
        FFd.reset(::openat(FFolder.get(), name.constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (FFd.valid())
            break;
        if (errno != EEXIST) {
            FError = QStringLiteral("Cannot write the action journal: %1").arg(SystemText(errno));
            return false;
        }
    }
    FActionId = id;
    return true;
}

bool TActionJournal::Append(TJournalEntry entry) {
    if (!FFolder.valid() || !OpenAction(entry.Action, false))
        return false;
    // An entry without a time gets the current UTC time.
    if (entry.Time.isEmpty())
        entry.Time = UtcNowText();
    FPending += JournalLine(entry);
    // The new line goes out in one write together with anything AppendLater buffered. It is not
    // synced; Flush does that.
    return WritePending();
}

void TActionJournal::AppendLater(TJournalEntry entry) {
    if (!FFolder.valid() || !OpenAction(entry.Action, false))
        return;
    if (entry.Time.isEmpty())
        entry.Time = UtcNowText();
    // The line stays in memory until the next Append, Flush, WritePending, switch to another
    // action, or the destructor. A failure to open the action's file is silent here.
    FPending += JournalLine(entry);
}

bool TActionJournal::WritePending() {
    if (FPending.isEmpty() || !FFd.valid())
        return true;
    // The whole buffer is written in one call, so with O_APPEND the lines land together at the end
    // of the file.
    const ssize_t n = ::write(FFd.get(), FPending.constData(), static_cast<std::size_t>(FPending.size()));
    const bool whole = n == FPending.size();
    // The buffer is cleared whether or not the write was whole. A short write sets no errno, so it
    // is reported as ENOSPC.
    FPending.clear();
    if (!whole) {
        FError =
            QStringLiteral("Cannot write the action journal: %1").arg(SystemText(n < 0 ? errno : ENOSPC));
        return false;
    }
    return true;
}

// Order: a fresh file with the begin line, written and data-synced, then the folder synced; only
// after that come the previous action's orphan trash files and pruning.
bool TActionJournal::Begin(TJournalEntry entry) {
    if (!FFolder.valid())
        return false;
    entry.Event = QStringLiteral("begin");
    entry.Item = 0;
    // The action before this one, if it was killed, may have left trash information files.
    std::vector<TJournalEntry> previous;
    const std::vector<TActionFile> files = ListActionFiles(FFolder.get());
    // The previous action's file is read before the new file is created, while it is still the
    // newest in the folder.
    if (!files.empty())
        ReadActionFile(FFolder.get(), files.back().Name, previous);
    if (!OpenAction(entry.Action, true) || !Append(std::move(entry)) || !Flush())
        return false;
    // Syncing the folder makes the new file's name durable, not only its contents.
    if (::fsync(FFolder.get()) != 0) {
        FError = QStringLiteral("Cannot write the action journal: %1").arg(SystemText(errno));
        return false;
    }
    // Runs only once this action's begin line is on disk.
    RemoveOrphanTrashInfo(previous);
    // Pruning runs on every Begin; the file just created is the newest and so is spared.
    PruneJournal(FPath, FLimits);
    return true;
}

bool TActionJournal::Flush() {
    if (!FFd.valid())
        return true;
    if (!WritePending())
        return false;
    // fdatasync covers the data and the file size, which is what reading the lines back needs.
    if (::fdatasync(FFd.get()) != 0) {
        FError = QStringLiteral("Cannot write the action journal: %1").arg(SystemText(errno));
        return false;
    }
    return true;
}

// Reading stops at the first error, but the entries read so far are returned together with that
// error.
std::vector<TJournalEntry> ReadJournal(const QString& path, QString& error) {
    std::vector<TJournalEntry> entries;
    const QString real = RealJournalPath(path);
    const QByteArray single = EncodeFileName(real);
    struct stat st {};
    // A failed lstat means there is no older single-file journal and is not an error; something
    // there that is not a regular file is an error.
    if (::lstat(single.constData(), &st) == 0) {
        const int fd =
            S_ISREG(st.st_mode) ? ::open(single.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
        QByteArray data;
        if (fd < 0 || !ReadWhole(fd, data)) {
            error = QStringLiteral("Cannot read the action journal \"%1\".").arg(path);
            return entries;
        }
        ParseLines(data, entries);
    }
    TUniqueFd folder(::open(EncodeFileName(JournalFolder(real)).constData(), DirFlags));
    if (!folder.valid()) {
        // A missing folder means no action has been journaled yet, so it is not an error.
        if (errno != ENOENT)
            error = QStringLiteral("Cannot read the action journal \"%1\": %2").arg(path, SystemText(errno));
        return entries;
    }
    for (const TActionFile& file : ListActionFiles(folder.get()))
        if (!ReadActionFile(folder.get(), file.Name, entries) && errno != ENOENT) {
            error = QStringLiteral("Cannot read the action journal \"%1\": %2")
                        .arg(JournalFolder(path) + u'/' + QString::fromLatin1(file.Name), SystemText(errno));
            return entries;
        }
    return entries;
}

// Returns the number of files removed.
int PruneJournal(const QString& path, const TJournalLimits& limits) {
    const QString real = RealJournalPath(path);
    TUniqueFd folder(::open(EncodeFileName(JournalFolder(real)).constData(), DirFlags));
    if (!folder.valid())
        return 0;
    std::vector<TActionFile> files = ListActionFiles(folder.get());
    if (files.empty())
        return 0;
    // The earlier single-file journal holds the oldest actions: it goes first, as one.
    const QByteArray single = EncodeFileName(real);
    struct stat singleSt {};
    const bool hasSingle = ::lstat(single.constData(), &singleSt) == 0 && S_ISREG(singleSt.st_mode);
    // The total counts the older single file and every action file.
    std::int64_t total = hasSingle ? singleSt.st_size : 0;
    for (const TActionFile& file : files)
        total += file.Size;
    // Files last modified before now minus MaxAgeDays days count as too old; 30 days is 2,592,000
    // seconds. A limit of zero turns that test off.
    const std::time_t oldest =
        limits.MaxAgeDays > 0 ? std::time(nullptr) - static_cast<std::time_t>(limits.MaxAgeDays) * 86400 : 0;
    auto over = [&](std::time_t mtime) {
        return (limits.MaxBytes > 0 && total > limits.MaxBytes) || (limits.MaxAgeDays > 0 && mtime < oldest);
    };
    int removed = 0;
    // The older single file holds the oldest actions, so it is tested first.
    if (hasSingle && over(singleSt.st_mtim.tv_sec) && ::unlink(single.constData()) == 0) {
        total -= singleSt.st_size;
        ++removed;
    }
    // Files are oldest first, and the loop stops at the first file within both limits, so every
    // newer file stays. For example, with MaxBytes 1000 and three 400-byte files (1200 in total),
    // only the oldest goes: the total drops to 800 and the loop stops.
    files.pop_back(); // the newest stays
    for (const TActionFile& file : files) {
        if (!over(file.MTime))
            break;
        if (::unlinkat(folder.get(), file.Name.constData(), 0) == 0) {
            total -= file.Size;
            ++removed;
        }
    }
    // Syncing the folder makes the removals durable; its result is ignored.
    if (removed > 0)
        ::fsync(folder.get());
    return removed;
}

QString DefaultJournalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestrix/actions.jsonl");
}

QString NewActionId() {
    // The id is the UTC time as "yyyyMMddTHHmmsszzz", a dash, and the first eight hex digits of a
    // random UUID; ids made later sort after earlier ones.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace kestrix::actions
