#pragma once

#include "core/base/atomicwriter.h"
#include "core/scan/columns.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

// The three export files; the values are the filter indexes of the save dialog.
enum class TExportFormat { Text = 1, Csv = 2, Html = 3 };

// The extension of a file name from its last period on ("" without one), as typed.
QString FileNameExtension(const QString& fileName);
// The format of a chosen file name by its extension in lower case: .txt, .csv, .html.
std::optional<TExportFormat> ExportFormatOfFile(const QString& fileName);
// "Unsupported file format: %s" with the lower-case extension.
QString UnsupportedFormatMessage(const QString& fileName);
// For "Load list of duplicates": InvalidTextFileExt with the extension as typed, or nothing for .txt.
std::optional<QString> ListFileExtensionError(const QString& fileName);

// What an export shows besides the rows.
struct TExportView {
    std::vector<TKSXColumn> Columns; // shown columns in display order
    QStringList IncludeFolders;      // the include-folder list at the time of the export (HTML)
    QString DuplicatePanelText;      // "Original files + duplicates:" as shown (HTML)
    QDateTime Moment = QDateTime::currentDateTime(); // local time of the export (HTML)
    QLocale Locale;                                  // month and day names, dates and times
    // A last column "selected" with 1 for a checked file and 0 for another (CSV and HTML).
    bool SelectionMarks = false;
};

// The columns an export writes: the shown ones but the small pictures, with the folder after the name when it
// is not shown (music mode lists no folder), so that files of one name in two folders stay apart.
std::vector<TKSXColumn> ExportedColumns(const std::vector<TKSXColumn>& shown);

struct TExportCounts {
    // Rows whose folder or name is written in the quoted form of QuoteName: a byte that is no
    // UTF-8 or a control character in a CSV or HTML cell, a line break in the text list.
    std::int64_t NamesQuoted = 0;
};

struct TExportOutcome {
    bool Ok = false;
    QString Error;
    TExportCounts Counts;
};

// Writes the result list in one pass in view order: the text list (full paths, resolved files
// included), the CSV table or the HTML report (the columns of ExportedColumns). UTF-8 without byte-order
// mark, CR LF line ends.
TExportCounts WriteExport(TByteSink& sink, TExportFormat format, const ScanState& state,
                          const TExportView& view);

// WriteExport into `path` through a temporary file renamed over it when complete.
TExportOutcome ExportList(const QString& path, TExportFormat format, const ScanState& state,
                          const TExportView& view);

// The note that `count` names are written in the quoted form, in the user's language.
QString QuotedNamesNote(std::int64_t count);

// Whether a cell begins with = + - @ TAB or CR, which a spreadsheet may run as a formula.
bool NeedsCsvGuard(const QByteArray& cell);
// A leading = + - @ TAB or CR defused with an apostrophe so a spreadsheet does not run it.
QByteArray CsvGuarded(const QByteArray& cell);
// Whether a CSV field must be quoted: it holds a comma, a quote, CR or LF.
bool CsvNeedsQuotes(QByteArrayView text);
enum class TCsvQuoting { WhenNeeded, Always };
// One CSV field as RFC 4180 writes it: in quotes when needed (or always), inner quotes doubled.
QByteArray CsvField(const QByteArray& text, TCsvQuoting quoting = TCsvQuoting::WhenNeeded);
// A CSV text cell of the exports: the text as QuoteName shows it, guarded, always in quotes.
QByteArray CsvTextCell(const QString& text);
// Text for HTML as QuoteName shows it, & < > " as entities.
QByteArray HtmlEscaped(const QString& text);
// A file:// URL of a folder, every byte outside the unreserved set and "/" percent-encoded.
QByteArray FolderUrl(const QString& folder);

// The HTML report's date (long form with the weekday for "Date of search") and time.
QString ReportDateText(const QDateTime& moment, const QLocale& locale, bool withWeekday);

void WriteHtmlReport(TByteSink& sink, const ScanState& state, const TExportView& view);
// The report's parts around its rows, shared with the e-mail export: everything up to the header
// row of the table (with the two size totals), and the table's end.
void WriteHtmlReportHead(TByteSink& sink, std::int64_t originals, std::int64_t duplicates,
                         const TExportView& view);
void WriteHtmlReportEnd(TByteSink& sink);
// The CSV header line: the caption of every shown column, and "selected" with the marks.
QByteArray CsvHeaderLine(const std::vector<TKSXColumn>& columns, bool selectionMarks = false);
// The header of the selection column.
inline constexpr const char* SelectionColumnHeader = "selected";

} // namespace kestrix
