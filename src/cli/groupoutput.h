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
// mode) checksum, then its files, then the statistics and the counts of what was not read. CSV: a
// header and one row per file. JSON: one object with the groups (each file with its path, inode
// and number of links), the totals and the errors (kind, path, reason). File names go out as their bytes in
// text and CSV; in JSON as UTF-8, with each byte that is not UTF-8 written as the escape \udc80 … \udcff
// (Python's "surrogateescape" reads it back to the same bytes).
void WriteGroups(std::FILE* out, const ScanState& state, const TSearchOutcome& outcome, TOutputFormat format);

// A JSON string literal, quotes included.
QByteArray JsonString(const QString& text);
// A CSV cell: quoted when it holds a separator, quote or line break; a leading = + - @ is
// defused with an apostrophe so that a spreadsheet does not run it.
QByteArray CsvCell(const QByteArray& text);

} // namespace kestrix::cli
