/*
 * Entry point of the command-line program. Before Qt starts, main fills any closed standard
 * descriptor, raises the descriptor limit and ignores SIGXFSZ. It then sets a plain C locale,
 * decodes the arguments as file names and passes them to Run, which dispatches on the first word
 * to a command function. Every command writes through one shared TOutput. The command's exit code
 * is kept unless closing standard output fails; in that case an otherwise successful run ends with
 * ExitWriteFailed.
 */
#include "cli/cachecommand.h"
#include "cli/clisettings.h"
#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/mailcommand.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/scancommand.h"
#include "cli/scanoptions.h"
#include "cli/toolcommands.h"
#include "cli/undocommand.h"
#include "core/base/verinfo.h"
#include "core/platform/descriptorlimit.h"
#include "core/platform/filenames.h"
#include "core/settings/settingsfile.h"

#include <cerrno>
#include <fcntl.h>
#include <QCoreApplication>
#include <QLocale>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kestrix::cli;

// The fixed list of commands is followed by the help texts of scan, the tool commands and the
// cache.
QString MainHelp() {
    return u"Usage: kestrix-cli COMMAND [options]\n"
           "Finds duplicate files from the command line.\n\n"
           "Commands:\n"
           "  scan [options] FOLDER...   search folders for duplicates (kestrix-cli scan --help)\n"
           "  settings [--settings FILE] print the effective settings, one Section/Key=value a line\n"
           "  update --check             ask the update server for a newer version\n"
           "  report --test              print the exception report of a test exception\n"
           "  mail [options]             search mail folders for duplicate e-mails (kestrix-cli mail "
           "--help)\n"
           "  undo [--list]              undo the last action on files (kestrix-cli undo --help)\n"
           "  cache --stats|--prune|--clear  the checksum cache of unchanged files\n\n"
           "Options:\n"
           "  --help       this text\n"
           "  --version    the program's version\n"_s +
           u"\n"_s + ScanHelpText() + u"\n"_s + ToolsHelpText() + u"\n"_s + CacheHelpText();
}

TCommandSyntax SettingsSyntax() {
    return {u"settings"_s,
            u"Usage: kestrix-cli settings [--settings FILE]\n"
            "Prints the effective settings, one Section/Key=value a line.\n\n"_s,
            {SettingsOption()},
            false,
            {},
            {}};
}

// ReadArguments returns nothing both after printing --help (exit 0) and on a parse error, so
// exitCode tells which one happened.
int PrintSettings(const QStringList& args, TOutput& out) {
    int exitCode = ExitOk;
    const auto given = ReadArguments(SettingsSyntax(), args, out, exitCode);
    if (!given)
        return exitCode;
    // On failure, returns whatever exit code LoadCliSettings left in exitCode.
    const auto settings = LoadCliSettings(SettingsChoiceOf(*given), exitCode);
    if (!settings)
        return exitCode;
    for (const QString& line : kestrix::EffectiveSettingsLines(*settings))
        out.Line(line);
    return ExitOk;
}

int Run(QStringList args, TOutput& out) {
    // No arguments at all prints the help but counts as a usage error (2); an explicit help
    // request exits 0.
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h" || args.first() == u"help") {
        out.Line(MainHelp());
        return args.isEmpty() ? ExitUsage : ExitOk;
    }
    if (args.first() == u"--version") {
        const auto& info = kestrix::AppVerInfo();
        out.Line(info.GetPreDefKeyString(kestrix::TVerInfoType::viProductName) + u' ' + info.FileVersion());
        return ExitOk;
    }
    // Each command receives only the arguments after its own name.
    if (args.first() == u"settings")
        return PrintSettings(args.mid(1), out);
    if (args.first() == u"update")
        return RunUpdateCommand(args.mid(1), out);
    if (args.first() == u"report")
        return RunReportCommand(args.mid(1), out);
    if (args.first() == u"mail")
        return RunMailCommand(args.mid(1), out);
    if (args.first() == u"scan")
        return RunScanCommand(args.mid(1), out);
    if (args.first() == u"undo")
        return RunUndoCommand(args.mid(1), out);
    if (args.first() == u"cache")
        return RunCacheCommand(args.mid(1), out);
    PrintError(u"Unknown command \"%1\". See kestrix-cli --help."_s.arg(args.first()));
    return ExitUsage;
}

// A standard descriptor closed by the caller is filled with /dev/null before anything is opened,
// so that no file the program opens later takes its number. Whether stdout was closed.
bool ReserveStandardDescriptors() {
    bool stdoutClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // fcntl with F_GETFD fails with EBADF only for a closed descriptor. Any other outcome
        // leaves the descriptor untouched.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdoutClosed = true;
        // open returns the lowest free number, and the lower standard descriptors are already open
        // by this point, so it lands on fd. Any other descriptor it returns is closed again.
        const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
    return stdoutClosed;
}

} // namespace

int main(int argc, char** argv) {
    // Must run before anything else opens a file; otherwise a later file could take the number 0,
    // 1 or 2 and receive output meant for the terminal.
    const bool stdoutClosed = ReserveStandardDescriptors();
    kestrix::RaiseDescriptorLimit();
    kestrix::ReserveDescriptorTable();
    if (!IgnoreFileSizeSignal())
        PrintError(u"Cannot ignore SIGXFSZ: a file larger than the file-size limit would end the program."_s);
    QCoreApplication app(argc, argv);
    // Counts are printed as plain digits whatever the locale, for scripts that read the lines.
    QLocale plain = QLocale::c();
    // Counts print without separators, e.g. 12345 rather than 12,345.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(plain);
    // Arguments are bytes like file names: taken the way the walk takes names, so every file that
    // exists can be named, even when its name is no UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << kestrix::DecodeFileName(argv[i]);
    TOutput out(STDOUT_FILENO, u"standard output"_s);
    // Standard output now points at /dev/null, so the output object has to be told it was closed
    // at start.
    if (stdoutClosed)
        out.MarkClosed();
    int exitCode = Run(args, out);
    // Close flushes the buffer, so a write error can surface only here, after the command has
    // finished. A command's own failure code is never replaced.
    if (const auto error = out.Close()) {
        PrintError(*error);
        if (exitCode == ExitOk)
            exitCode = ExitWriteFailed;
    }
    return exitCode;
}
