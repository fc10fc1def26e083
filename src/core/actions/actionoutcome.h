#pragma once

// What a front end does with the outcome of each item of a bulk action: which result rows become
// resolved, what is counted, what the scan log gets, which question a failure asks (and when Yes
// to All has silenced it), and the texts of the progress window and the final report.

#include "core/actions/actionitem.h"
#include "core/actions/actionplan.h"
#include "core/actions/undo.h"
#include "core/scan/scanlog.h"
#include "core/scan/scanstate.h"

namespace kestrix::actions {

struct TActionTally {
    int Done = 0;    // dealt with: counted in the final report
    int Missing = 0; // gone before the action: resolved, not counted
    int Failed = 0;
    std::int64_t Reclaimed = 0; // bytes given back by clones and links
};

// A done or already missing file is resolved (Selected off, Deleted on); a failed one keeps its
// state. Counts the outcome.
void ApplyItemOutcome(ScanState& state, std::size_t dupIndex, const TItemOutcome& outcome,
                      TActionTally& tally);

struct TLogLine {
    TLogEvent Event = TLogEvent::leError;
    QString Subject;
    QString Detail;
};
// "File Deleted" (Trash / Permanently), "File Moved" / "File Renamed" with the new full
// path, or "Error" with the reason, ": " and the code.
TLogLine ItemLogLine(TActionKind kind, const TActionItem& item, const TItemOutcome& outcome);

enum class TItemQuestion { None, CanNotFind, CanNotAct };

// The per-file questions of one action; Yes to All for missing files and for failures are
// independent of each other.
class TFailureQuestions {
public:
    TItemQuestion QuestionFor(const TItemOutcome& outcome) const;
    void YesToAll(TItemQuestion question);

private:
    bool FQuietMissing = false;
    bool FQuietFailures = false;
};

// CanNotFindFileIgnore, or CanNotDeleteFileIgnore / CanNotMoveFileIgnore / CanNotRenameFileIgnore
// with the path and the code.
QString ItemQuestionText(TActionKind kind, TItemQuestion question, const QString& path, int code);
// NumberOfFilesDeleted / NumberOfFilesMoved / NumberOfFilesRenamed.
QString FinalReportText(TActionKind kind, int done, int total);
// "Space reclaimed: 1.2 MB" after a clone or link action (the file system's blocks, not sizes).
QString SpaceReclaimedText(std::int64_t bytes);
// The status bar text while the action runs (a blank and StatusDeletingFiles, …).
QString ActionStatusText(TActionKind kind);

struct TProgressCounts {
    int Items = 0;
    int DoneItems = 0;
    std::int64_t Bytes = 0;
    std::int64_t DoneBytes = 0;
    double ElapsedSeconds = 0;
};
// Seconds left by the pace so far (by bytes when there are any, else by items); negative while
// there is too little to judge by.
double RemainingSeconds(const TProgressCounts& counts);
// The progress window's text: what is done, counts and bytes, and the time left when known.
QString ProgressLabelText(TActionKind kind, const TProgressCounts& counts);

// After an undo: rows whose file is back at its old place are unresolved again (their check mark
// stays off). Returns how many rows changed.
int ReopenRestoredRows(ScanState& state, const TUndoReport& report);

// One line of the undo window per action of the journal, newest first, and whether it is the one
// Undo Last Action would undo.
struct TUndoListLine {
    QString Text;
    bool Next = false;
};
std::vector<TUndoListLine> UndoListLines(const std::vector<TJournalAction>& actions, int maxLines);

} // namespace kestrix::actions
