#pragma once

#include <QString>

namespace kestrix::cli {

void Print(const QString& text);      // stdout, UTF-8, with a line end
void PrintError(const QString& text); // stderr, UTF-8, with a line end
bool StderrIsTerminal();

} // namespace kestrix::cli
