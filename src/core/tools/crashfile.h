#pragma once

#include "core/platform/safefs.h"
#include "core/tools/exceptionreport.h"

#include <optional>
#include <QString>

namespace kestrix {

// The crash file of this user: what a fatal error left for the report at the next start.
QString CrashFilePath(const QString& userDataFolder);

// From now on the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and std::terminate write
// a short crash file at `path` (signal, address, raw call stack, module map) and then end the
// process as they would have. The signal handler uses only async-signal-safe calls.
void InstallCrashHandlers(const QString& path);

// What a crash file holds, and which file it was read from.
struct TPendingCrash {
    TReportedError Error;
    platform::TFileStamp Seen;
};

// Reads the crash file (a regular file only, never through a link); the frames are named with the
// modules of this process. No file gives nothing; a file that is no crash file is removed and
// gives nothing. The file stays until RemoveCrashFile, so a crash while its report is shown still
// leaves a report.
std::optional<TPendingCrash> ReadCrashFile(const QString& path);

// Removes the crash file once its report was dealt with, only while it is the file that was read,
// unchanged: a report written since is kept.
void RemoveCrashFile(const QString& path, const platform::TFileStamp& seen);

} // namespace kestrix
