#pragma once

#include "tools/exceptionreport.h"

#include <optional>
#include <QString>

namespace kestrix {

// The crash file of this user: what a fatal error left for the report at the next start.
QString CrashFilePath(const QString& userDataFolder);

// From now on the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and std::terminate write
// a short crash file at `path` (signal, address, raw call stack, module map) and then end the
// process as they would have. The signal handler uses only async-signal-safe calls.
void InstallCrashHandlers(const QString& path);

// Reads and deletes the crash file; the frames are named with the modules of this process. No
// file (or one that is not a crash file) gives nothing.
std::optional<TReportedError> TakeCrashFile(const QString& path);

} // namespace kestrix
