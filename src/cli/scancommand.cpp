#include "cli/scancommand.h"

#include "cli/console.h"
#include "cli/groupoutput.h"
#include "cli/progressprinter.h"
#include "cli/scanoptions.h"
#include "compare/sonverabinding.h"
#include "scan/searchdriver.h"
#include "scan/sizetext.h"

#include <csignal>
#include <exception>
#include <QCoreApplication>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

std::atomic<bool>* StopFlag = nullptr; // the running search's stop request, for Ctrl+C

extern "C" void RequestStop(int) {
    if (StopFlag != nullptr)
        StopFlag->store(true);
}

// Questions and notices are answered "yes" on the command line: the flags were chosen on purpose.
bool PassesChecks(const TSearchOptions& options, TSizeLimits& limits) {
    if (const auto tooBig = ReadSizeLimits(options, limits)) {
        PrintError(tooBig->Text);
        return false;
    }
    if (!options.ListFile.isEmpty())
        return true;
    for (const TSearchMessage& m : CheckSearchInputs(options, limits)) {
        if (m.Type == TSearchMessage::Kind::Error) {
            PrintError(m.Text);
            return false;
        }
    }
    return true;
}

// A root the walk passes over as a whole is easy to miss in the results: say so on stderr.
void WarnAboutSkippedRoots(const TSearchOptions& options, const TSpecialFolders& special) {
    if (!options.ListFile.isEmpty())
        return;
    QStringList exclusions;
    for (const QString& e : options.ExcludeDirectories)
        exclusions << WithTrailingSlash(e);
    for (const QString& root : options.Directories)
        if (const auto reason = FolderSkipReason(WithTrailingSlash(root), options, special, exclusions))
            PrintError(
                u"Note: \"%1\" is not searched (%2); see kestrix-cli scan --help."_s.arg(root, *reason));
}

int Scan(const TScanCommand& cmd, const TSonveraBinding& tags) {
    ScanState state;
    TScanLog log;
    TScanLog* openLog = nullptr;
    if (!cmd.LogDir.isEmpty()) {
        log.OpenLog(cmd.LogDir, cmd.LogEventMask);
        openLog = &log;
    }
    TSizeLimits limits;
    if (!PassesChecks(cmd.Options, limits)) {
        EndSearch(state, openLog);
        return ExitBadInput;
    }
    BeginSearch(state);
    StopFlag = &state.StopRequested;
    std::signal(SIGINT, RequestStop);
    TProgressPrinter progress(StderrIsTerminal());
    const TSpecialFolders special = TSpecialFolders::Detect();
    WarnAboutSkippedRoots(cmd.Options, special);
    TSearchContext context{openLog, progress, special, {}};
    context.TagLibrary = &tags;
    const TSearchOutcome outcome = RunSearch(state, cmd.Options, limits, context);
    std::signal(SIGINT, SIG_DFL);
    StopFlag = nullptr;
    EndSearch(state, openLog);
    WriteGroups(stdout, state, outcome, cmd.Format);
    return outcome.Interrupted ? ExitInterrupted : ExitOk;
}

} // namespace

int RunScanCommand(const QStringList& arguments) {
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        Print(ScanHelpText());
        return ExitOk;
    }
    const TSonveraBinding tags(QCoreApplication::applicationDirPath());
    int exitCode = ExitOk;
    const auto cmd = ParseScanCommand(arguments, exitCode, tags.Available());
    if (!cmd)
        return exitCode;
    try {
        return Scan(*cmd, tags);
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()));
        return ExitBadInput;
    }
}

} // namespace kestrix::cli
