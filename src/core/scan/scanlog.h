#pragma once

#include "core/platform/uniquefd.h"

#include <cstdint>
#include <functional>
#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace kestrix {

// Index = bit in the event mask.
enum class TLogEvent : std::uint8_t {
    leScanStarted = 0,
    leScanFinished = 1,
    leInfo = 2,
    leFileFound = 3,
    leFileSkipped = 4,
    leFolderScanned = 5,
    leFolderSkipped = 6,
    leFileRenamed = 7,
    leFileMoved = 8,
    leFileDeleted = 9,
    leError = 10
};

// The name as written, padded with blanks to 14 characters.
QString LogEventName(TLogEvent event);

// A subject or detail as the log writes it: one line of valid UTF-16. CR, LF and TAB become \r, \n
// and \t, a byte of a file name that is no UTF-8 (U+DC80..U+DCFF) becomes \xNN.
QString EscapeLogText(const QString& text);

// Scan Started, Scan Finished, Info and Error are always written.
constexpr std::uint16_t BaseLogEventMask = 0x0407;

// The event keys of the settings.
struct TLogEventSettings {
    bool FileFound = false;
    bool FileSkipped = false;
    bool FolderScanned = false;
    bool FolderSkipped = false;
    bool FileRenamed = false;
    bool FileMoved = false;
    bool FileDeleted = false;
};

std::uint16_t LogEventMask(const TLogEventSettings& settings);

// A log folder or file that cannot be created, opened or written.
class ELogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The daily scan log: UTF-16 LE text, one entry per event, written straight to the file.
// One object, owned by the window or the CLI; at most one file open at a time.
class TScanLog {
public:
    using Clock = std::function<QDateTime()>;

    // Without a clock, entries carry the current local time.
    explicit TScanLog(Clock clock = {});
    TScanLog(const TScanLog&) = delete;
    TScanLog& operator=(const TScanLog&) = delete;
    ~TScanLog() = default;

    // Opens the file of the day in `folder` (created if missing); raises ELogError when the folder
    // cannot be created or the file cannot be opened, also when another writer holds it.
    void OpenLog(const QString& folder, std::uint16_t eventMask);
    void LogEvent(TLogEvent event, const QString& subject, const QString& detail);
    void LogFileEvent(TLogEvent event, const QString& folder, const QString& fileName, const QString& detail);
    // Later events are ignored until the next OpenLog.
    void CloseLog();

    bool IsOpen() const { return FFile.valid(); }
    // Whether LogEvent would write the event, so callers can skip building its texts.
    bool Logs(TLogEvent event) const;
    // The path of the open file; empty when closed.
    const QString& LogFileName() const { return FLogFileName; }

private:
    void Write(const QString& text);

    Clock FClock;
    TUniqueFd FFile;
    std::uint16_t FEventMask = 0;
    QString FLogFileName;
};

// Deletes the files named like "????-??-??.log" directly in `folder` that were created more than
// `days` days before `now`. A missing folder and files that cannot be deleted are ignored.
void DeleteOldLogs(const QString& folder, int days, const QDateTime& now = QDateTime::currentDateTime());

} // namespace kestrix
