/*
 * Runs two maintenance commands, update --check and report --test, each with a syntax table that
 * serves both for reading arguments and for the help text. The update command loads the tool
 * settings and asks for update information. It then has the offered installer checked before
 * printing the new version and its address. Its exit statuses are 0 for a usable newer version, 1
 * for none, and 3 for a failed check or an unusable offer. The report command throws a test
 * exception, catches it, and prints the exception report built from it.
 */
#include "cli/toolcommands.h"

#include "cli/clisettings.h"
#include "cli/console.h"
#include "cli/options.h"
#include "core/base/verinfo.h"
#include "core/tools/exceptionreport.h"
#include "core/tools/updatecheck.h"

#include <stdexcept>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// Its own frame in the report shows that the call stack names the throwing function.
[[gnu::noinline]] void ThrowReportTestException() {
    throw std::runtime_error("Test exception of kestrix-cli report --test.");
}

TCommandSyntax UpdateSyntax() {
    return {u"update"_s,
            u"Usage: kestrix-cli update --check [--settings FILE]\n"
            "Asks the update server of the settings (AutoUpdate/UpdateHost) for the newest version.\n"
            "Prints the offered version and exits 0 when it is newer than this program and could be\n"
            "installed (a signed offer of a .deb package at an https address), prints \"up to date\"\n"
            "and exits 1 when it is not newer, exits 3 when the check failed or the offer is unusable.\n"_s,
            {{u"check"_s, {}, u"ask the update server (required)"_s}, SettingsOption()},
            false,
            {},
            {}};
}

TCommandSyntax ReportSyntax() {
    return {u"report"_s,
            u"Usage: kestrix-cli report --test\n"
            "Prints the exception report of a test exception (what a support request would hold).\n"_s,
            {{u"test"_s, {}, u"report a test exception (required)"_s}},
            false,
            {},
            {}};
}

} // namespace

QString ToolsHelpText() {
    return HelpText(UpdateSyntax()) + u'\n' + HelpText(ReportSyntax());
}

int RunUpdateCommand(const QStringList& arguments, TOutput& out) {
    int exitCode = ExitOk;
    // When the arguments cannot be used, ReadArguments returns no value and leaves the status to
    // return in exitCode.
    const auto given = ReadArguments(UpdateSyntax(), arguments, out, exitCode);
    if (!given)
        return exitCode;
    // --check is required: without it the command would do nothing, so it is treated as a usage
    // error.
    if (!given->IsSet(u"check")) {
        PrintUsageError(u"update"_s, u"Usage: kestrix-cli update --check [--settings FILE]"_s);
        return ExitUsage;
    }
    const TToolSettings settings = LoadToolSettings(SettingsChoiceOf(*given).Path);
    // The update check and the installer check below both compare against this program's file
    // version.
    const TUpdateCheckResult result = CheckUpdateInfo(settings, AppVerInfo().FileVersion());
    if (!result.Error.isEmpty()) {
        PrintError(u"Automatic Update failed: "_s + result.Error);
        return ExitCheckFailed;
    }
    // An answer without an error can still lack a version and an address; that also exits with
    // status 3.
    if (!result.Info.IsValid()) {
        PrintError(u"Automatic Update failed: the update information file names no version and address."_s);
        return ExitCheckFailed;
    }
    // Status 1 is not a failure: it tells a script that no newer version exists. A newer version
    // that cannot be installed exits 3 below instead.
    if (!result.NewVersion) {
        out.Line(u"up to date"_s);
        return 1;
    }
    const QString unusable = CheckOfferedInstaller(result.Info, settings, AppVerInfo().FileVersion());
    if (!unusable.isEmpty()) {
        PrintError(u"Automatic Update failed: version %1 is offered, but cannot be installed: %2"_s.arg(
            result.Info.Version, unusable));
        return ExitCheckFailed;
    }
    // The version and the download address go on two lines, in that order, for a script to read.
    out.Line(result.Info.Version);
    out.Line(result.Info.DownloadUrl);
    return ExitOk;
}

int RunReportCommand(const QStringList& arguments, TOutput& out) {
    int exitCode = ExitOk;
    const auto given = ReadArguments(ReportSyntax(), arguments, out, exitCode);
    if (!given)
        return exitCode;
    if (!given->IsSet(u"test")) {
        PrintUsageError(u"report"_s, u"Usage: kestrix-cli report --test"_s);
        return ExitUsage;
    }
    ProgramStartTime();
    // The exception is kept as an exception_ptr, so the report is built outside the catch block
    // from the same value a real failure would pass.
    std::exception_ptr error;
    try {
        ThrowReportTestException();
    } catch (...) {
        error = std::current_exception();
    }
    for (const QString& line : BuildExceptionReport(DescribeException(error)))
        out.Line(line);
    return ExitOk;
}

} // namespace kestrix::cli
