#pragma once

#include "cli/output.h"

#include <QStringList>

namespace kestrix::cli {

// kestrix-cli scan: returns the exit status.
int RunScanCommand(const QStringList& arguments, TOutput& out);

} // namespace kestrix::cli
