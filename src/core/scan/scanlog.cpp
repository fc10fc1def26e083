/*
 * Writes the daily scan log. OpenLog creates the folder, then opens and locks the file named after
 * the clock's date, and gives a new file a header. LogEvent appends one escaped, tab-separated
 * line for each event whose bit is in the mask. Write sends text out as UTF-16 LE and throws
 * ELogError on failure. The name is fixed at open, so a log kept open past midnight keeps writing
 * to the earlier day's file.
 */
#include "core/scan/scanlog.h"

#include "core/base/verinfo.h"
#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QtEndian>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix {

namespace {

// Indexed by the TLogEvent value, so this order must follow the enum.
constexpr const char16_t* EventNames[] = {u"Scan Started  ", u"Scan Finished ", u"Info          ",
                                          u"File Found    ", u"File Skipped  ", u"Folder Scanned",
                                          u"Folder Skipped", u"File Renamed  ", u"File Moved    ",
                                          u"File Deleted  ", u"Error         "};

[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    const QString reason = QString::fromStdString(std::system_category().message(error));
    throw ELogError(QString(what + u" \""_s + path + u"\": "_s + reason).toStdString());
}

// Creates `path` with any missing parents, private to the user; 0 or the errno of the failing step.
int MakePath(const QByteArray& path) {
    // Calls mkdir on each prefix ending before a "/" and then on the whole path: "/var/log/k"
    // tries "/var", "/var/log" and "/var/log/k". Folders that already exist keep their own mode.
    // An empty path fails at stat.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (::mkdir(path.left(i).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    // A last component that exists as a file gets EEXIST from mkdir, so stat decides.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

QString EscapeLogText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (u >= 0xDC80 && u <= 0xDCFF) { // a byte of a file name that is no UTF-8
            out += u"\\x"_s + QString::number(u - 0xDC00, 16).toUpper().rightJustified(2, u'0');
        } else if (QChar::isSurrogate(u)) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (u == u'\r') {
            out += u"\\r"_s;
        } else if (u == u'\n') {
            out += u"\\n"_s;
        } else if (u == u'\t') {
            out += u"\\t"_s;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString LogEventName(TLogEvent event) {
    return QString::fromUtf16(EventNames[static_cast<int>(event)]);
}

std::uint16_t LogEventMask(const TLogEventSettings& settings) {
    const struct {
        bool On;
        TLogEvent Event;
    } keys[] = {{settings.FileFound, TLogEvent::leFileFound},
                {settings.FileSkipped, TLogEvent::leFileSkipped},
                {settings.FolderScanned, TLogEvent::leFolderScanned},
                {settings.FolderSkipped, TLogEvent::leFolderSkipped},
                {settings.FileRenamed, TLogEvent::leFileRenamed},
                {settings.FileMoved, TLogEvent::leFileMoved},
                {settings.FileDeleted, TLogEvent::leFileDeleted}};
    // Example: FileFound and FileDeleted on give 0x0407 | 0x0008 | 0x0200 = 0x060F.
    std::uint16_t mask = BaseLogEventMask;
    for (const auto& key : keys)
        if (key.On)
            mask |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(key.Event));
    return mask;
}

TScanLog::TScanLog(Clock clock) : FClock(std::move(clock)) {
    if (!FClock)
        FClock = [] {
            return QDateTime::currentDateTime();
        };
}

void TScanLog::OpenLog(const QString& folder, std::uint16_t eventMask) {
    // Any open file is closed first; a zero mask then leaves the log closed without touching the
    // folder.
    CloseLog();
    if (eventMask == 0)
        return;
    if (const int error = MakePath(EncodeFileName(folder)))
        Fail(u"Cannot create the log folder"_s, folder, error);

    const QString fileName = JoinPath(folder, FClock().date().toString(u"yyyy-MM-dd") + u".log"_s);
    const QByteArray path = EncodeFileName(fileName);
    // O_APPEND puts every write at the end of the file, and O_NOFOLLOW refuses a symbolic link in
    // place of the file.
    TUniqueFd fd(
        ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd.valid())
        Fail(u"Cannot open the log file"_s, fileName, errno);
    // Other writers are kept out by an advisory lock, held as long as the file is open.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw ELogError(QString(u"Cannot open the log file \""_s + fileName +
                                    u"\": another process has it open for writing"_s)
                                .toStdString());
        Fail(u"Cannot open the log file"_s, fileName, errno);
    }

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        Fail(u"Cannot open the log file"_s, fileName, errno);
    if (!S_ISREG(st.st_mode))
        Fail(u"Cannot open the log file"_s, fileName, EINVAL);
    // Only a file with no bytes gets the header; reopening the same day's file appends to it.
    const bool empty = st.st_size == 0;
    QString application;
    if (empty) {
        // Read before the log counts as open, so a program without version information leaves it closed.
        const TVerInfoRes& info = AppVerInfo();
        application = info.GetPreDefKeyString(TVerInfoType::viProductName) + u' ' + info.FileVersion();
    }

    FFile = std::move(fd);
    FLogFileName = fileName;
    FEventMask = eventMask;
    // Write stores the mark as FF FE; the Application line appears only when the mask has the Info
    // bit.
    if (empty) {
        Write(QString(QChar(0xFEFF)));
        LogEvent(TLogEvent::leInfo, u"Application"_s, application);
    }
    // Entries begin with CR LF rather than ending with it, so this leaves a blank line before this
    // session's first entry.
    Write(u"\r\n"_s);
}

bool TScanLog::Logs(TLogEvent event) const {
    const auto index = static_cast<unsigned>(event);
    // Events above 15 have no bit in the 16-bit mask, so they are never logged.
    return FFile.valid() && index <= 15 && (FEventMask & (1u << index)) != 0;
}

void TScanLog::LogEvent(TLogEvent event, const QString& subject, const QString& detail) {
    if (!Logs(event))
        return;
    // Example: "\r\n14:03:07\tFile Found    \t/home/a/x.txt\t", with "[detail]" after the last tab
    // when a detail is given.
    QString line = u"\r\n"_s + FClock().time().toString(u"hh:mm:ss") + u'\t' + LogEventName(event) + u'\t' +
                   EscapeLogText(subject) + u'\t';
    if (!detail.isEmpty())
        line += u'[' + EscapeLogText(detail) + u']';
    Write(line);
}

void TScanLog::LogFileEvent(TLogEvent event, const QString& folder, const QString& fileName,
                            const QString& detail) {
    // Joined with no separator, so folder must carry its trailing "/".
    LogEvent(event, folder + fileName, detail);
}

void TScanLog::CloseLog() {
    FFile.reset();
    FEventMask = 0;
    FLogFileName.clear();
}

void TScanLog::Write(const QString& text) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    // Little-endian whatever the host order, two bytes per UTF-16 unit.
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(FFile.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // Partial writes loop and interrupted ones are retried; a write of zero bytes is reported
        // as ENOSPC. On failure, the bytes already written stay in the file.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(u"Cannot write to the log file"_s, FLogFileName, written < 0 ? errno : ENOSPC);
        done += written;
    }
}

} // namespace kestrix
