#pragma once

#include <QStringList>

namespace kestrix::cli {

// kestrix-cli scan: returns the exit status.
int RunScanCommand(const QStringList& arguments);

} // namespace kestrix::cli
