#pragma once

#include "core/base/atomicwriter.h"
#include "core/scan/scanstate.h"
#include "core/search/searchdriver.h"

#include <cstdio>
#include <optional>
#include <QByteArray>
#include <QString>

namespace kestrix::cli {

enum class TOutputFormat { Text, Csv, Json, Html };

std::optional<TOutputFormat> ParseOutputFormat(const QString& text);

// Writes the groups in result-list order. Text: each group with its number, size and (CRC32
// mode) checksum, then its files ("* " before a selected one), then the statistics and the counts of
// what was not read. CSV: a header and one row per file with its selection as 1 or 0. JSON: one
// object with the groups (each file with its path, selection, inode and number of links), the
// totals, whether the search was interrupted and the errors (kind, path, reason). HTML is the
// export's report, not written here. File names and tags go out in text and CSV as QuoteName shows
// them; in JSON as UTF-8, with each byte that is not UTF-8 written as the
// escape \udc80 … \udcff (Python's "surrogateescape" reads it back to the same bytes). In music
// mode every file also carries its tags: a line below it in text, eight more columns before
// "selected" in CSV, and a "tags" object in JSON.
void WriteGroups(TByteSink& out, const ScanState& state, const TSearchOutcome& outcome, TOutputFormat format);

// A JSON string literal, quotes included.
QByteArray JsonString(const QString& text);
// The same, appended to out.
void AppendJsonString(QByteArray& out, QStringView text);
// What goes between the quotes, appended to out.
void AppendJsonText(QByteArray& out, QStringView text);
// A CSV cell: quoted when it holds a separator, quote or line break; a leading = + - @ TAB or CR
// is defused with an apostrophe so that a spreadsheet does not run it.
QByteArray CsvCell(const QByteArray& text);

} // namespace kestrix::cli
