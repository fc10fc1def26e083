/*
 * Tests the shared option table parser through a made-up "demo" command. It covers values,
 * repeated and negatable options, "--", the exit codes of mistakes, help detection and the help
 * text layout. Syntax builds the table as a command's table is built, and its count checker can
 * record each value it accepts.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace kestrix::cli {
namespace {

using namespace Qt::StringLiterals;

// A command with a value option, a repeatable one, a flag, a negatable flag and one that checks
// its value, as the commands' tables are made.
TCommandSyntax Syntax(bool positional, QStringList* seen = nullptr) {
    // The braces give the command name, the usage text, an empty option table filled below,
    // whether positional arguments are accepted, the help line for "--" and the footer.
    TCommandSyntax s{u"demo"_s, u"Usage: demo\n"_s, {}, positional, u"ends the options"_s, u"Footer\n"_s};
    // Each entry gives the long name, the value's placeholder (empty for a flag), the help text,
    // whether --no-<name> is accepted, and an optional checker run on the value.
    s.Options = {
        {u"mode"_s, u"M"_s, u"the mode\nsecond line"_s},
        {u"dir"_s, u"DIR"_s, u"a folder (repeatable)"_s},
        {u"apply"_s, {}, u"act"_s},
        {u"hidden"_s, {}, u"hidden files (off)"_s, true},
        {u"count"_s, u"N"_s, u"a number"_s, false,
         [seen](const QString& value) -> std::optional<TOptionError> {
             // Zero, a negative number or text that is not a number (toInt gives 0) is refused as
             // bad input rather than as a usage error. An accepted value is recorded only when
             // seen is given.
             if (value.toInt() <= 0)
                 return TOptionError{u"--count takes a positive number."_s, ExitBadInput};
             if (seen != nullptr)
                 *seen << value;
             return std::nullopt;
         }},
    };
    return s;
}

// The parser accepts "-mode=b" with a single dash and the --name=value form. It keeps the last of
// repeated values and of --hidden/--no-hidden, collects every --dir and runs the count checker
// once. Everything after "--", and a lone "-", becomes a positional argument.
TEST(CliOptionTable, EveryCommandReadsItsArgumentsAlike) {
    int exitCode = -1;
    QStringList seen;
    const auto given =
        ParseOptions(Syntax(true, &seen),
                     {u"--mode"_s, u"a"_s, u"-mode=b"_s, u"one"_s, u"--dir"_s, u"x"_s, u"--dir=y"_s,
                      u"--hidden"_s, u"--no-hidden"_s, u"--count"_s, u"3"_s, u"--"_s, u"--apply"_s, u"-"_s},
                     exitCode);
    ASSERT_TRUE(given);
    EXPECT_EQ(exitCode, ExitOk);
    EXPECT_EQ(given->Value(u"mode"), u"b"_s) << "the last value counts";
    EXPECT_EQ(given->Values(u"dir"), (QStringList{u"x"_s, u"y"_s}));
    EXPECT_EQ(given->Flag(u"hidden"), false) << "the last of --hidden and --no-hidden counts";
    EXPECT_FALSE(given->IsSet(u"apply")) << "after \"--\" it is a folder";
    EXPECT_EQ(given->Positional, (QStringList{u"one"_s, u"--apply"_s, u"-"_s}));
    EXPECT_EQ(seen, QStringList{u"3"_s});
    // A negatable flag that was never given reads as no value rather than false.
    EXPECT_FALSE(ParseOptions(Syntax(true), {}, exitCode)->Flag(u"hidden").has_value());
}

// Each case must fail to parse and set the expected exit code: usage for malformed arguments, and
// bad input only when the count checker refuses a value.
TEST(CliOptionTable, MistakesAreUsageErrorsUnlessAValueNamesAWrongThing) {
    const struct {
        QStringList args;
        bool positional;
        int exitCode;
    } cases[] = {
        {{u"--bogus"_s}, true, ExitUsage},
        {{u"--mode"_s}, true, ExitUsage},           // missing value
        {{u"--apply=yes"_s}, true, ExitUsage},      // a flag takes none
        {{u"--no-apply"_s}, true, ExitUsage},       // not negatable
        {{u"folder"_s}, false, ExitUsage},          // the command takes no folders
        {{u"--"_s, u"folder"_s}, false, ExitUsage}, // not even after "--"
        {{u"--count"_s, u"0"_s}, true, ExitBadInput},
    };
    for (const auto& c : cases) {
        int exitCode = -1;
        EXPECT_FALSE(ParseOptions(Syntax(c.positional), c.args, exitCode)) << c.args.join(u' ').toStdString();
        EXPECT_EQ(exitCode, c.exitCode) << c.args.join(u' ').toStdString();
    }
    // -h is found among other options, but after "--" even --help is a positional argument.
    EXPECT_TRUE(AsksForHelp({u"--mode"_s, u"x"_s, u"-h"_s}));
    EXPECT_FALSE(AsksForHelp({u"--"_s, u"--help"_s}));
}

TEST(CliOptionTable, HelpListsEveryOptionOfTheTable) {
    const QString help = HelpText(Syntax(true));
    EXPECT_TRUE(help.startsWith(u"Usage: demo\n"_s));
    // Help puts an option's name and placeholder in a 33-column field: "  --mode M" is 10
    // characters plus 23 spaces. Later lines of the help text are indented to the same column. The
    // negatable option shows as "--hidden / --no-hidden", with its help on the next line indented
    // six spaces.
    const QString indent(33, u' ');
    EXPECT_TRUE(
        help.contains(u"  --mode M"_s + QString(23, u' ') + u"the mode\n"_s + indent + u"second line\n"_s))
        << help.toStdString();
    EXPECT_TRUE(help.contains(u"  --hidden / --no-hidden\n      hidden files (off)\n"_s))
        << help.toStdString();
    EXPECT_TRUE(help.contains(u"  --"_s + QString(29, u' ') + u"ends the options\n"_s)) << help.toStdString();
    EXPECT_TRUE(help.endsWith(u"Footer\n"_s));
}

} // namespace
} // namespace kestrix::cli
