#pragma once

#include <cstdint>
#include <optional>
#include <QString>

namespace kestrix {

// A name as every text output shows it (the command line, the exports, the result list): unchanged
// unless it holds a control character or a byte that is no UTF-8 (U+DC80..U+DCFF); then quoted as
// `ls --quoting-style=shell-escape` does, so it can neither start a line of its own nor drive the
// terminal or a spreadsheet, and pasting it into a shell names the same file: 'x'$'\n''  y'.
QString QuoteName(const QString& name);

// Whether QuoteName changes the name.
bool NeedsQuoting(const QString& name);
// Whether the name holds a byte that is no UTF-8.
bool HasRawBytes(const QString& name);

// The name a text of QuoteName's quoted form stands for: pieces '…', $'…' (with the escapes
// QuoteName writes, \' \\ \" and \xHH) and \' one after another. Nothing for any other text.
std::optional<QString> UnquoteName(QStringView quoted);

} // namespace kestrix
