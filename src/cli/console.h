#pragma once

#include <QString>

namespace kestrix::cli {

void PrintError(const QString& text); // stderr, UTF-8, with a line end
bool StderrIsTerminal();

} // namespace kestrix::cli
