#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix::cli {

// Exit codes of kestrix-cli.
inline constexpr int ExitOk = 0;
inline constexpr int ExitBadInput = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitWriteFailed = 3;
inline constexpr int ExitInterrupted = 130;

// Why an option's value was refused; a usage error unless it names a thing that is wrong.
struct TOptionError {
    QString Message;
    int ExitCode = ExitUsage;
};
using TOptionSetter = std::function<std::optional<TOptionError>(const QString& value)>;

// One option of a command, the single source of its parsing and of its lines in --help.
struct TOption {
    QString Name;           // without the dashes
    QString Argument;       // the value as --help names it; empty: a flag
    QString Help;           // a "\n" continues the text on the next line of the help
    bool Negatable = false; // a flag that --no-NAME turns off
    // Called for each use, in the order given (a flag's value is empty, "no" for its --no- form);
    // without one the value is only kept for the command.
    TOptionSetter Set = {};
};

// What the command line gave, in order. A single-valued option given twice keeps its last value.
class TGivenOptions {
public:
    bool IsSet(QStringView name) const;
    QString Value(QStringView name) const;
    QStringList Values(QStringView name) const;
    // A negatable flag: its last --NAME or --no-NAME; nothing when neither is given.
    std::optional<bool> Flag(QStringView name) const;

    struct TUse {
        QString Name; // "no-NAME" for a negated flag
        QString Value;
    };
    std::vector<TUse> Uses;
    QStringList Positional;
};

// A command's options and the frame of its --help.
struct TCommandSyntax {
    QString Command; // "scan", as the hints name it
    QString Usage;   // the help's first lines, before the options
    std::vector<TOption> Options;
    bool TakesPositional = false; // folders after the options; "--" ends the options then
    QString PositionalHelp;       // what follows "--"
    QString Footer;               // after the options
};

// --help or -h before a "--".
bool AsksForHelp(const QStringList& arguments);

// "--name value", "--name=value" and "-name" alike; "--" ends the options. An unknown option, a
// missing or unexpected value and a positional argument the command takes none of are usage
// errors. On failure prints the message with the hint to --help and sets exitCode.
std::optional<TGivenOptions> ParseOptions(const TCommandSyntax& syntax, const QStringList& arguments,
                                          int& exitCode);

class TOutput;

// --help prints the command's help (exitCode 0), else as ParseOptions: nothing when the command
// ends here with exitCode.
std::optional<TGivenOptions> ReadArguments(const TCommandSyntax& syntax, const QStringList& arguments,
                                           TOutput& out, int& exitCode);

// Prints a usage error of the command with the hint to its --help.
void PrintUsageError(const QString& command, const QString& message);
// A usage error as above, any other error as it is.
void PrintOptionError(const QString& command, const TOptionError& error);

// The usage, one entry per option (value options aligned, flags with their description below)
// and the footer.
QString HelpText(const TCommandSyntax& syntax);

} // namespace kestrix::cli
