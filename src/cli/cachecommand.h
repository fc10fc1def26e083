#pragma once

#include "cli/output.h"

#include <QString>
#include <QStringList>

namespace kestrix::cli {

// "cache --stats | --prune | --clear [--settings FILE]": what the checksum cache holds, removing
// what the settings' bounds leave out, or emptying it.
int RunCacheCommand(QStringList arguments, TOutput& out);

QString CacheHelpText();

} // namespace kestrix::cli
