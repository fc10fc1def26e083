/*
 * Parses command-line arguments against a TCommandSyntax and builds its --help from the same
 * option list. ParseOptions walks the arguments once, splitting the "--name=value", "--name value"
 * and "-name" forms. It resolves names, including the --no- form of negatable flags, with
 * FindOption, calls each option's setter in order and records every use in TGivenOptions. The
 * first error prints a message and stops parsing. TGivenOptions' accessors read that ordered list,
 * with the later use winning for single values and flags. ReadArguments checks for help before
 * parsing, so --help works even next to otherwise invalid arguments.
 */
#include "cli/options.h"

#include "cli/console.h"
#include "cli/output.h"

#include <algorithm>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// Where the descriptions of the value options start in --help.
constexpr qsizetype HelpColumn = 33;

// A lone "-" counts as a positional argument, not an option.
bool LooksLikeOption(const QString& argument) {
    return argument.size() > 1 && argument.front() == u'-';
}

// The option a name stands for, and whether it was the --no- form of a negatable flag.
std::pair<const TOption*, bool> FindOption(const std::vector<TOption>& options, QStringView name) {
    // Exact names are tried before the "no-" form, so an option really named "no-x" wins over
    // negating an option named "x".
    for (const TOption& option : options)
        if (name == option.Name)
            return {&option, false};
    if (name.startsWith(u"no-"))
        for (const TOption& option : options)
            if (option.Negatable && name.mid(3) == option.Name)
                return {&option, true};
    return {nullptr, false};
}

QString Indented(const QString& text, qsizetype column) {
    QString indent(column, u' ');
    // Continuation lines of a help text are indented by the given column so they line up under the
    // first line.
    return QString(text).replace(u"\n"_s, u'\n' + indent);
}

} // namespace

bool TGivenOptions::IsSet(QStringView name) const {
    return std::any_of(Uses.begin(), Uses.end(), [name](const TUse& use) { return use.Name == name; });
}

// Searches from the end, so a repeated option yields its last value. An absent option and a flag
// both give an empty value, so IsSet is needed to tell them apart.
QString TGivenOptions::Value(QStringView name) const {
    const auto last =
        std::find_if(Uses.rbegin(), Uses.rend(), [name](const TUse& use) { return use.Name == name; });
    return last == Uses.rend() ? QString() : last->Value;
}

QStringList TGivenOptions::Values(QStringView name) const {
    QStringList values;
    for (const TUse& use : Uses)
        if (use.Name == name)
            values << use.Value;
    return values;
}

// Walking backwards, the latest --NAME or --no-NAME decides; for example, "--x --no-x" gives
// false.
std::optional<bool> TGivenOptions::Flag(QStringView name) const {
    for (auto use = Uses.rbegin(); use != Uses.rend(); ++use) {
        if (use->Name == name)
            return true;
        if (use->Name.startsWith(u"no-") && QStringView(use->Name).mid(3) == name)
            return false;
    }
    return std::nullopt;
}

bool AsksForHelp(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // Anything after "--" is positional, so a folder literally named --help can still be
        // passed after it.
        if (argument == u"--")
            return false;
        if (argument == u"--help" || argument == u"-h" || argument == u"-help")
            return true;
    }
    return false;
}

void PrintUsageError(const QString& command, const QString& message) {
    PrintError(message + u"\nSee kestrix-cli %1 --help."_s.arg(command));
}

void PrintOptionError(const QString& command, const TOptionError& error) {
    if (error.ExitCode == ExitUsage)
        PrintUsageError(command, error.Message);
    else
        PrintError(error.Message);
}

std::optional<TGivenOptions> ParseOptions(const TCommandSyntax& syntax, const QStringList& arguments,
                                          int& exitCode) {
    auto usage = [&](const QString& message) -> std::optional<TGivenOptions> {
        PrintUsageError(syntax.Command, message);
        exitCode = ExitUsage;
        return std::nullopt;
    };
    TGivenOptions given;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !LooksLikeOption(argument)) {
            if (!syntax.TakesPositional)
                return usage(u"Unexpected argument \"%1\"."_s.arg(argument));
            given.Positional << argument;
            continue;
        }
        // One dash and two dashes are accepted alike, so "-name" and "--name" mean the same
        // option.
        const QString written = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = written.indexOf(u'=');
        const QString name = equals < 0 ? written : written.left(equals);
        const auto [option, negated] = FindOption(syntax.Options, name);
        if (option == nullptr)
            return usage(u"Unknown option \"--%1\"."_s.arg(name));
        QString value;
        // A flag refuses "=value". A value option takes the text after "="; otherwise it takes the
        // next argument even if that starts with a dash, so "--name -x" gets the value "-x".
        if (option->Argument.isEmpty()) {
            if (equals >= 0)
                return usage(u"--%1 takes no value."_s.arg(name));
        } else if (equals >= 0) {
            value = written.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return usage(u"--%1: missing value (%2)."_s.arg(name, option->Argument));
        }
        if (option->Set) {
            // A negated flag's setter receives "no". The setter's own exit code is kept, so a
            // refused value need not be a usage error.
            if (const auto error = option->Set(negated ? u"no"_s : value)) {
                PrintOptionError(syntax.Command, *error);
                exitCode = error->ExitCode;
                return std::nullopt;
            }
        }
        // A use is recorded only after its setter accepts it, under "no-NAME" for a negated flag,
        // which is the form Flag reads back.
        given.Uses.push_back({negated ? u"no-"_s + option->Name : option->Name, value});
    }
    // Success resets exitCode to ExitOk.
    exitCode = ExitOk;
    return given;
}

std::optional<TGivenOptions> ReadArguments(const TCommandSyntax& syntax, const QStringList& arguments,
                                           TOutput& out, int& exitCode) {
    if (AsksForHelp(arguments)) {
        out.Line(HelpText(syntax));
        exitCode = ExitOk;
        return std::nullopt;
    }
    return ParseOptions(syntax, arguments, exitCode);
}

QString HelpText(const TCommandSyntax& syntax) {
    QString text = syntax.Usage;
    for (const TOption& option : syntax.Options) {
        if (option.Negatable) {
            // Negatable flags show both forms, with the description on the next line indented by
            // 6.
            text += u"  --%1 / --no-%1\n      %2\n"_s.arg(option.Name, Indented(option.Help, 6));
            continue;
        }
        QString left = u"  --"_s + option.Name;
        if (!option.Argument.isEmpty())
            left += u' ' + option.Argument;
        // Entries shorter than column 33 are padded to it; longer ones start the description on a
        // new line at column 33.
        left = left.size() < HelpColumn ? left.leftJustified(HelpColumn)
                                        : left + u'\n' + QString(HelpColumn, u' ');
        text += left + Indented(option.Help, HelpColumn) + u'\n';
    }
    if (syntax.TakesPositional)
        text += u"  --"_s.leftJustified(HelpColumn) + syntax.PositionalHelp + u'\n';
    return text + syntax.Footer;
}

} // namespace kestrix::cli
