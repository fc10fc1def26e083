#pragma once

#include "cli/actioncommand.h"
#include "cli/groupoutput.h"
#include "cli/selectrule.h"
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

// Exit codes of kestrix-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitBadInput = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitWriteFailed = 3;
inline constexpr int ExitInterrupted = 130;

struct TSettingsChoice {
    QString Path;
    bool Explicit = false; // named with --settings: then it must be a readable settings file
};

// The settings file: --settings FILE when given (before a "--"), else the user's. Removes the
// option from the arguments. Nothing, with the message in `error`, when its value is missing.
std::optional<TSettingsChoice> TakeSettingsPath(QStringList& arguments, QString& error);

// Reads the chosen file. A file named on purpose that is missing, no regular file, too big or no
// settings file is an error (message printed, exitCode set); the default file gives the built-in
// settings then, with a note.
std::optional<TKestrixSettings> LoadCliSettings(const TSettingsChoice& choice, int& exitCode);

// A size given on the command line, exact to the byte.
struct TSizeArgument {
    enum class Kind { Bytes, NotASize, TooBig };
    Kind Result = Kind::NotASize;
    std::uint64_t Bytes = 0;
};
TSizeArgument ParseSize(const QString& text);

// Parses the arguments after "scan"; every option not given as a flag comes from the settings. On failure
// prints the message and sets exitCode. Without the tag library music mode is refused, and a
// settings file that names it falls back to CRC32.
std::optional<TScanCommand> ParseScanCommand(const QStringList& arguments, int& exitCode,
                                             bool tagEngineAvailable = true);

QString ScanHelpText();

} // namespace kestrix::cli
