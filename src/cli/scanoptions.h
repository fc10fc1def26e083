#pragma once

#include "cli/actioncommand.h"
#include "cli/clisettings.h"
#include "cli/groupoutput.h"
#include "cli/options.h"
#include "cli/selectrule.h"
#include "core/base/sizeinput.h"
#include "core/scan/scanlog.h"
#include "core/scan/searchoptions.h"
#include "core/settings/settings.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix::cli {

struct TScanCommand {
    TSearchOptions Options;
    // Size limits given as flags, exact to the byte; they replace what the settings file gives.
    std::optional<std::uint64_t> MinBytes;
    std::optional<std::uint64_t> MaxBytes;
    QString LogDir; // empty: no log
    std::uint16_t LogEventMask = BaseLogEventMask;
    TOutputFormat Format = TOutputFormat::Text;
    std::vector<TSelectRule> Select;       // applied in order after the scan
    QString Output;                        // empty: standard output
    std::vector<TKSXColumn> ExportColumns; // the result list's columns, for the exports
    std::optional<TCliAction> Action;      // on the selected files after the output
    bool Apply = false;                    // act; without it the plan is only printed
};

// Parses the arguments after "scan"; every option not given as a flag comes from the settings. On failure
// prints the message and sets exitCode. Without the tag library music mode is refused, and a
// settings file that names it falls back to CRC32.
std::optional<TScanCommand> ParseScanCommand(const QStringList& arguments, int& exitCode,
                                             bool tagEngineAvailable = true);

QString ScanHelpText();

} // namespace kestrix::cli
