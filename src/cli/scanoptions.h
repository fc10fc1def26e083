#pragma once

#include "cli/groupoutput.h"
#include "scan/scanlog.h"
#include "scan/searchoptions.h"

#include <optional>
#include <QString>
#include <QStringList>

namespace kestrix::cli {

struct TScanCommand {
    TSearchOptions Options;
    QString LogDir; // empty: no log
    std::uint16_t LogEventMask = BaseLogEventMask;
    TOutputFormat Format = TOutputFormat::Text;
};

// Exit codes of kestrix-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitBadInput = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitInterrupted = 130;

// The settings file: --settings FILE when given, else the user's (defaults when it is missing).
// Removes the option from the arguments.
QString TakeSettingsPath(QStringList& arguments);

// Parses the arguments after "scan"; every option not given as a flag comes from the settings. On failure
// prints the message and sets exitCode. Without the tag library music mode is refused, and a
// settings file that names it falls back to CRC32.
std::optional<TScanCommand> ParseScanCommand(const QStringList& arguments, int& exitCode,
                                             bool tagEngineAvailable = true);

QString ScanHelpText();

} // namespace kestrix::cli
