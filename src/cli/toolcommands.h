#pragma once

#include "cli/output.h"

#include <QString>
#include <QStringList>

namespace kestrix::cli {

// Exit status of "update --check" when the check itself failed (no server, network, HTTP error).
inline constexpr int ExitCheckFailed = 3;

// "update --check [--settings FILE]": prints the offered version and exits 0 when the update
// server offers a newer one, prints "up to date" and exits 1 when it does not.
int RunUpdateCommand(const QStringList& arguments, TOutput& out);
// "report --test": prints the exception report of a test exception.
int RunReportCommand(const QStringList& arguments, TOutput& out);

QString ToolsHelpText();

} // namespace kestrix::cli
