/*
 * Runs the scan subcommand. It parses the arguments into a command and checks the size limits and
 * search inputs. It then runs the search with a progress line on stderr and Ctrl+C tied to the
 * search's stop flag. After that it applies the --select rules, writes the results and, if asked,
 * runs the action on the selected files. Notes go to stderr, and the returned value is the process
 * exit status, with each kind of failure given its own code.
 */
#include "cli/scancommand.h"

#include "cli/console.h"
#include "cli/groupoutput.h"
#include "cli/progressprinter.h"
#include "cli/quoting.h"
#include "cli/scanoptions.h"
#include "core/base/sizetext.h"
#include "core/compare/sonverabinding.h"
#include "core/results/exportlist.h"
#include "core/results/resultselection.h"
#include "core/scan/listfile.h"
#include "core/search/searchdriver.h"
#include "imaging/qtpicturedecoder.h"

#include <csignal>
#include <exception>
#include <QCoreApplication>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// Ctrl+C only stores true in the running search's stop flag. StopFlag is set just before this
// handler is installed and cleared just after it is removed.
std::atomic<bool>* StopFlag = nullptr; // the running search's stop request, for Ctrl+C

extern "C" void RequestStop(int) {
    if (StopFlag != nullptr)
        StopFlag->store(true);
}

// Questions and notices are answered "yes" on the command line: the flags were chosen on purpose.
bool PassesChecks(const TScanCommand& cmd, TSizeLimits& limits) {
    const TSearchOptions& options = cmd.Options;
    // Limits are first read from the options, which carry the settings file's size fields. The
    // exact byte counts from --min-size and --max-size then replace them, and a maximum also marks
    // the upper limit as set.
    if (const auto tooBig = ReadSizeLimits(options, limits)) {
        PrintError(tooBig->Text);
        return false;
    }
    if (cmd.MinBytes)
        limits.MinFileSize = *cmd.MinBytes;
    if (cmd.MaxBytes) {
        limits.MaxFileSize = *cmd.MaxBytes;
        limits.UpperLimitSet = true;
    }
    // A list file names its files itself, so the folder checks are skipped. Of the returned
    // messages only an Error stops the scan; the others pass without a word.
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
            PrintError(u"Note: \"%1\" is not searched (%2); see kestrix-cli scan --help."_s.arg(
                QuoteName(root), *reason));
}

void ApplySelectRules(ScanState& state, const TScanCommand& cmd, TSearchOutcome& outcome) {
    for (const TSelectRule& rule : cmd.Select)
        if (const auto note = ApplySelectRule(state, rule))
            PrintError(u"Note: "_s + *note);
    // Totals are stored only when a rule was given, so without --select the outcome keeps its
    // default selection fields.
    if (cmd.Select.empty())
        return;
    const TSelectionTotals totals = CountSelected(state);
    outcome.SelectedCount = totals.Count;
    outcome.SelectedSize = totals.Size;
    outcome.SelectedText = SelectedPanelText(totals);
}

void WriteOutput(TByteSink& sink, const ScanState& state, const TSearchOutcome& outcome,
                 const TScanCommand& cmd, TExportCounts& counts) {
    TExportView view;
    view.Columns = cmd.ExportColumns;
    view.IncludeFolders = cmd.Options.Directories;
    view.DuplicatePanelText = outcome.DuplicateText;
    view.SelectionMarks = true; // as the printed CSV and JSON carry them
    // A file gets the window's exports; standard output keeps the readable text and CSV.
    const bool toFile = !cmd.Output.isEmpty();
    // Html always goes through the export. Text and Csv use the export only when writing to a
    // file. Json, and Text or Csv sent to standard output, go through WriteGroups.
    if (cmd.Format == TOutputFormat::Html)
        counts = WriteExport(sink, TExportFormat::Html, state, view);
    else if (toFile && cmd.Format == TOutputFormat::Text)
        counts = WriteExport(sink, TExportFormat::Text, state, view);
    else if (toFile && cmd.Format == TOutputFormat::Csv)
        counts = WriteExport(sink, TExportFormat::Csv, state, view);
    else
        WriteGroups(sink, state, outcome, cmd.Format);
}

// Every write is checked: a failure is reported and ends with an error status.
bool Output(const ScanState& state, const TSearchOutcome& outcome, const TScanCommand& cmd, TOutput& stdOut) {
    TExportCounts counts;
    bool ok = true;
    if (cmd.Output.isEmpty()) {
        // Standard output is closed and its failure reported by main.
        WriteOutput(stdOut, state, outcome, cmd, counts);
        ok = !stdOut.Failed();
    } else {
        TAtomicFileWriter out(cmd.Output);
        WriteOutput(out, state, outcome, cmd, counts);
        // The results reach the file only through Commit, and Commit's failure is the one reported
        // here.
        if (!out.Commit()) {
            PrintError(u"Cannot write the results: %1"_s.arg(out.Error()));
            ok = false;
        }
    }
    if (counts.NamesQuoted > 0)
        PrintError(u"Note: "_s + QuotedNamesNote(counts.NamesQuoted));
    return ok;
}

int Scan(const TScanCommand& cmd, TOutput& out, const TSonveraBinding& tags) {
    ScanState state;
    TScanLog log;
    TScanLog* openLog = nullptr;
    if (!cmd.LogDir.isEmpty()) {
        log.OpenLog(cmd.LogDir, cmd.LogEventMask);
        openLog = &log;
    }
    TSizeLimits limits;
    // Even when the checks fail, EndSearch is given the log opened above.
    if (!PassesChecks(cmd, limits)) {
        EndSearch(state, openLog);
        return ExitBadInput;
    }
    BeginSearch(state);
    // The flag is published before the handler is installed. The default action is restored before
    // the pointer is cleared, so the handler never reaches a state whose search has ended.
    StopFlag = &state.StopRequested;
    std::signal(SIGINT, RequestStop);
    TProgressPrinter progress(StderrIsTerminal());
    const TSpecialFolders special = TSpecialFolders::Detect();
    WarnAboutSkippedRoots(cmd.Options, special);
    TSearchContext context{openLog, progress, special, {}};
    context.TagLibrary = &tags;
    const TQtPictureDecoder pictures;
    context.PictureDecoder = &pictures;
    const TSearchOutcome outcome = RunSearch(state, cmd.Options, limits, context);
    std::signal(SIGINT, SIG_DFL);
    StopFlag = nullptr;
    EndSearch(state, openLog);
    for (const QString& note : outcome.CacheNotes)
        PrintError(u"Note: "_s + note);
    if (outcome.InvalidListLines > 0)
        PrintError(outcome.InvalidListLines == 1
                       ? u"Note: 1 line of the list file holds a NUL byte and was passed over."_s
                       : u"Note: %1 lines of the list file hold a NUL byte and were passed over."_s.arg(
                             outcome.InvalidListLines));
    if (outcome.OverlongListLines > 0)
        PrintError(u"Note: %1 line(s) of the list file are longer than %2 bytes and were passed over."_s
                       .arg(outcome.OverlongListLines)
                       .arg(MaxListLine));
    // The selection works on a copy; outcome itself still answers Interrupted below.
    TSearchOutcome shown = outcome;
    ApplySelectRules(state, cmd, shown);
    // A failed write to standard output gives ExitWriteFailed, and a failed results file gives
    // ExitBadInput. Results are written even after Ctrl+C; in that case ExitInterrupted is
    // returned and no action runs.
    if (!Output(state, shown, cmd, out))
        return cmd.Output.isEmpty() ? ExitWriteFailed : ExitBadInput;
    if (outcome.Interrupted)
        return ExitInterrupted;
    if (cmd.Action)
        return RunCliAction(state, cmd.Options.CompareMode, *cmd.Action, cmd.Apply, out);
    return ExitOk;
}

} // namespace

int RunScanCommand(const QStringList& arguments, TOutput& out) {
    if (AsksForHelp(arguments)) {
        out.Line(ScanHelpText());
        return ExitOk;
    }
    const TSonveraBinding tags(QCoreApplication::applicationDirPath());
    int exitCode = ExitOk;
    // When nothing comes back, the status to return is left in exitCode.
    const auto cmd = ParseScanCommand(arguments, exitCode, tags.Available());
    if (!cmd)
        return exitCode;
    // An exception from the scan is printed and turned into ExitBadInput instead of ending the
    // program.
    try {
        return Scan(*cmd, out, tags);
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()));
        return ExitBadInput;
    }
}

} // namespace kestrix::cli
