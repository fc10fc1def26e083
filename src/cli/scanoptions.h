#pragma once

#include "scan/scanlog.h"
#include "scan/searchoptions.h"

#include <optional>
#include <QString>
#include <QStringList>

namespace kestrix::cli {

struct TScanCommand {
    TSearchOptions Options;
    QString LogDir;
    TLogEventSettings LogEvents;
};

// Exit codes of kestrix-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitBadInput = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitInterrupted = 130;

// Parses the arguments after "scan". On failure prints the message and sets exitCode.
std::optional<TScanCommand> ParseScanCommand(const QStringList& arguments, int& exitCode);

QString ScanHelpText();

} // namespace kestrix::cli
