#pragma once

#include "scan/scanstate.h"
#include "scan/searchdriver.h"

#include <cstdio>
#include <optional>
#include <QByteArray>
#include <QString>

namespace kestrix::cli {

enum class TOutputFormat { Text, Csv, Json };

std::optional<TOutputFormat> ParseOutputFormat(const QString& text);

// Writes the groups in result-list order. Text: each group with its number, size and (CRC32
// mode) checksum, then its files, then the statistics. CSV: a header and one row per file. JSON:
// one object with the groups and the totals. File names go out as their bytes in text and CSV;
// in JSON as UTF-8, with each byte that is not UTF-8 written as the escape \udc80 … \udcff
// (Python's "surrogateescape" reads it back to the same bytes). In music mode every file also
// carries its tags: a line below it in text, eight more columns in CSV, and in JSON each file is
// an object {"path": …, "tags": {…}}.
void WriteGroups(std::FILE* out, const ScanState& state, const TSearchOutcome& outcome, TOutputFormat format);

// A JSON string literal, quotes included.
QByteArray JsonString(const QString& text);
// A CSV cell: quoted when it holds a separator, quote or line break; a leading = + - @ is
// defused with an apostrophe so that a spreadsheet does not run it.
QByteArray CsvCell(const QByteArray& text);

} // namespace kestrix::cli
