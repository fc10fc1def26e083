#pragma once

#include "core/tools/stacktrace.h"

#include <exception>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

// What the report says about one error.
struct TReportedError {
    QString ClassName; // empty for an object that is no exception class
    QString Message;
    std::optional<qint64> Code; // an operating-system error code, when the error carries one
    QString ThreadDescription;  // the worker thread it came from; empty for the main thread
    quint64 Address = 0;        // where it happened; 0 = the first frame of the call stack
    QStringList CallStack;      // symbolised frames, innermost first
    QDateTime Time;             // UTC
};

// Class name, message and code of a caught exception; the call stack is the one its throw recorded.
TReportedError DescribeException(const std::exception_ptr& error);

// `c` followed by `width` hyphens for each width.
QString RuleLine(const std::vector<int>& widths, QChar c);
// "ddd, dd mmm yyyy hh:nn:ss GMT" in English.
QString ReportDateTime(const QDateTime& utc);

// The whole report, line by line: error, program, call stack, system, modules, processes and the
// environment (with the values of secret-looking names hidden).
QStringList BuildExceptionReport(const TReportedError& error);

// The report as the saved file holds it: UTF-16 LE with a byte-order mark, CR LF line ends.
QByteArray ReportFileBytes(const QStringList& lines);
// The name a saved report is proposed under: the program's file name with ".Error.txt".
QString ReportFileName(const QString& programPath);

// The body of the error-log post: "ErrorLog=" and the report (CR LF) as UTF-8, form-encoded.
QByteArray ErrorLogPostBody(const QStringList& lines);
// application/x-www-form-urlencoded value encoding: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
QByteArray FormEncode(const QByteArray& bytes);

// The time the program started (recorded at the first call, which start-up makes).
QDateTime ProgramStartTime();

} // namespace kestrix
