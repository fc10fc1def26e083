#pragma once

#include <QString>

namespace kestrix::cli {

// A name as text output shows it: unchanged unless it holds a control character or a byte that is
// no UTF-8 (U+DC80..U+DCFF); then quoted as `ls --quoting-style=shell-escape` does, so it can
// neither start a line of its own nor drive the terminal, and pasting it into a shell names the
// same file: 'x'$'\n''  y'.
QString QuoteName(const QString& name);

} // namespace kestrix::cli
