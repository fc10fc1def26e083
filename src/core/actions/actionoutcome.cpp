/*
 * Turns the outcome of each item of a batch action into its visible effects: a tally, the scan
 * rows it marks deleted, a log line, the question shown on failure, and the localized texts for
 * status, progress, the final report and reclaimed space. ApplyItemOutcome and ReopenRestoredRows
 * share the Deleted flag of state.DupFiles: the first sets it as items go, the second clears it
 * for paths an undo restored. TFailureQuestions keeps its quiet flags between items, so after
 * YesToAll every later item of that kind is asked nothing. UndoListLines builds the undo list from
 * journal actions, newest first.
 */
#include "core/actions/actionoutcome.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/search/windowtexts.h"

#include <QDateTime>
#include <QSet>

namespace kestrix::actions {

using namespace Qt::StringLiterals;

namespace {

bool IsDelete(TActionKind kind) {
    return kind == TActionKind::Trash || kind == TActionKind::Delete;
}

bool IsMove(TActionKind kind) {
    return kind == TActionKind::Move || kind == TActionKind::MoveTree;
}

// The constant of a kind: deleted, moved, shared (clone, link) or renamed.
const char* TextOf(TActionKind kind, const char* deleted, const char* moved, const char* cloned,
                   const char* linked, const char* renamed) {
    // Clone and HardLink can get different constants here, but a caller may pass the same one for
    // both, as the question and status texts do.
    return IsDelete(kind)                  ? deleted
           : IsMove(kind)                  ? moved
           : kind == TActionKind::Clone    ? cloned
           : kind == TActionKind::HardLink ? linked
                                           : renamed;
}

} // namespace

void ApplyItemOutcome(ScanState& state, std::size_t dupIndex, const TItemOutcome& outcome,
                      TActionTally& tally) {
    // A missing item is counted apart but, like a success, unselects its row and marks it deleted;
    // only a failure leaves the row as it was.
    tally.Reclaimed += outcome.Reclaimed;
    if (outcome.Succeeded())
        ++tally.Done;
    else if (outcome.Missing)
        ++tally.Missing;
    else
        ++tally.Failed;
    if (!outcome.Succeeded() && !outcome.Missing)
        return;
    TFileInfoType& file = state.DupFiles.at(dupIndex);
    file.Selected = false;
    file.Deleted = true;
}

TLogLine ItemLogLine(TActionKind kind, const TActionItem& item, const TItemOutcome& outcome) {
    TLogLine line;
    line.Subject = item.Source;
    if (!outcome.Succeeded()) {
        line.Event = TLogEvent::leError;
        // For example "Permission denied: 13", the outcome's reason followed by its numeric error
        // code.
        line.Detail = outcome.Reason + u": "_s + QString::number(outcome.Error);
    } else if (IsDelete(kind)) {
        line.Event = TLogEvent::leFileDeleted;
        line.Detail = kind == TActionKind::Trash ? u"Trash"_s : u"Permanently"_s;
    } else if (SharesData(kind)) {
        // The log has no event of its own for it: the name stays, its data went.
        line.Event = TLogEvent::leFileDeleted;
        // The detail is the localized text filled with the reclaimed size.
        line.Detail = FormatText(LocalText(kind == TActionKind::Clone ? "LogFileCloned" : "LogFileLinked"),
                                 {SizeToText(outcome.Reclaimed)});
    } else {
        line.Event = IsMove(kind) ? TLogEvent::leFileMoved : TLogEvent::leFileRenamed;
        line.Detail = outcome.NewPath;
    }
    // Warnings are appended only to a success; a failure's detail already carries its reason.
    if (outcome.Succeeded() && !outcome.Warnings.isEmpty())
        line.Detail += u" (not kept: "_s + outcome.Warnings.join(u"; "_s) + u')';
    return line;
}

TItemQuestion TFailureQuestions::QuestionFor(const TItemOutcome& outcome) const {
    // Success is checked first, and Missing before a general failure, so a missing item only ever
    // leads to CanNotFind.
    if (outcome.Succeeded())
        return TItemQuestion::None;
    if (outcome.Missing)
        return FQuietMissing ? TItemQuestion::None : TItemQuestion::CanNotFind;
    return FQuietFailures ? TItemQuestion::None : TItemQuestion::CanNotAct;
}

void TFailureQuestions::YesToAll(TItemQuestion question) {
    // Any other question, None included, leaves both flags unchanged; once set, a flag stays set
    // for the life of this object.
    if (question == TItemQuestion::CanNotFind)
        FQuietMissing = true;
    else if (question == TItemQuestion::CanNotAct)
        FQuietFailures = true;
}

QString ItemQuestionText(TActionKind kind, TItemQuestion question, const QString& path, int code) {
    if (question == TItemQuestion::CanNotFind)
        return FormatText(LocalText("CanNotFindFileIgnore"), {path});
    // Clone and HardLink ask the same question text.
    const char* constant = TextOf(kind, "CanNotDeleteFileIgnore", "CanNotMoveFileIgnore",
                                  "CanNotShareFileIgnore", "CanNotShareFileIgnore", "CanNotRenameFileIgnore");
    return FormatText(LocalText(constant), {path, QString::number(code)});
}

QString FinalReportText(TActionKind kind, int done, int total) {
    const char* constant = TextOf(kind, "NumberOfFilesDeleted", "NumberOfFilesMoved", "NumberOfFilesCloned",
                                  "NumberOfFilesLinked", "NumberOfFilesRenamed");
    return FormatText(LocalText(constant), {CountToText(done), CountToText(total)});
}

QString SpaceReclaimedText(std::int64_t bytes) {
    return FormatText(LocalText("SpaceReclaimed"), {SizeToText(bytes)});
}

QString ActionStatusText(TActionKind kind) {
    return StatusPanelText(TextOf(kind, "StatusDeletingFiles", "StatusMovingFiles", "StatusSharingFiles",
                                  "StatusSharingFiles", "StatusRenamingFiles"));
}

// Returns -1 when no estimate can be made, and callers treat any negative value as unknown.
double RemainingSeconds(const TProgressCounts& c) {
    // Under a second or a few items the pace says little yet.
    if (c.ElapsedSeconds < 1.0 || c.DoneItems < 3)
        return -1;
    // Bytes give the fraction done whenever both the byte total and the bytes done are positive;
    // otherwise items are used. Example: 10 s elapsed, 25 of 100 bytes done gives part 0.25, so 10
    // * 0.75 / 0.25 = 30 s left.
    const double part = c.Bytes > 0 && c.DoneBytes > 0
                            ? static_cast<double>(c.DoneBytes) / static_cast<double>(c.Bytes)
                        : c.Items > 0 ? static_cast<double>(c.DoneItems) / c.Items
                                      : 0.0;
    // A zero fraction would divide by zero below, so it is reported as unknown instead.
    if (part <= 0.0)
        return -1;
    return c.ElapsedSeconds * (1.0 - part) / part;
}

namespace {

// "0:05", "12:40", "1:02:03".
QString ClockText(double seconds) {
    // Rounds to the nearest second: 59.6 becomes 60 and shows as "1:00"; 3725 shows as "1:02:05".
    const auto total = static_cast<long long>(seconds + 0.5);
    if (total >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", total / 3600, total % 3600 / 60, total % 60);
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

} // namespace

QString ProgressLabelText(TActionKind kind, const TProgressCounts& c) {
    const char* what = IsDelete(kind) ? "ProgressDeletingFiles"
                       : IsMove(kind) ? "ProgressMovingFiles"
                                      : "ProgressRenamingFiles";
    QString text =
        LocalText(what) + u'\n' +
        FormatText(LocalText("ProgressFilesAndBytes"), {CountToText(c.DoneItems), CountToText(c.Items),
                                                        SizeToText(c.DoneBytes), SizeToText(c.Bytes)});
    // The third line is there from the start, so the window does not change its height.
    const double left = RemainingSeconds(c);
    // A single space keeps the third line present while there is no estimate yet.
    return text + u'\n' + (left >= 0 ? FormatText(LocalText("ProgressTimeLeft"), {ClockText(left)}) : u" "_s);
}

int ReopenRestoredRows(ScanState& state, const TUndoReport& report) {
    // Rows are matched by full path, so a restored path reopens every deleted row that has that
    // path.
    QSet<QString> restored;
    for (const TUndoItem& item : report.Items)
        if (item.Restored)
            restored.insert(item.Path);
    int changed = 0;
    for (TFileInfoType& file : state.DupFiles)
        if (file.Deleted && restored.contains(state.FullPath(file))) {
            file.Deleted = false;
            ++changed;
        }
    return changed;
}

std::vector<TUndoListLine> UndoListLines(const std::vector<TJournalAction>& actions, int maxLines) {
    std::vector<TUndoListLine> lines;
    bool nextFound = false;
    // Walks from the newest action back to the oldest and stops after maxLines lines.
    for (auto a = actions.rbegin(); a != actions.rend() && static_cast<int>(lines.size()) < maxLines; ++a) {
        const char* what = a->Operation == u"trash"      ? "UndoOpTrash"
                           : a->Operation == u"delete"   ? "UndoOpDelete"
                           : a->Operation == u"move"     ? "UndoOpMove"
                           : a->Operation == u"rename"   ? "UndoOpRename"
                           : a->Operation == u"clone"    ? "UndoOpClone"
                           : a->Operation == u"hardlink" ? "UndoOpHardLink"
                                                         : "UndoOpOther";
        const QDateTime when = QDateTime::fromString(a->Time, Qt::ISODateWithMs);
        // A time that does not parse is shown as it was stored.
        const QString time =
            when.isValid() ? QLocale().toString(when.toLocalTime(), QLocale::ShortFormat) : a->Time;
        const TUndoState can = StateOf(*a);
        // Fully undone means at least one item was undone, at least as many were undone as were
        // done, and no undo failed.
        const bool undone = a->Undone > 0 && a->Undone >= a->Done && a->UndoFailed == 0;
        // Whether the action can be undone is checked before whether it was undone, so an action
        // that can still be undone in part shows as Partly.
        const char* state = can == TUndoState::Can      ? "UndoStateCan"
                            : can == TUndoState::Partly ? "UndoStatePartly"
                            : undone                    ? "UndoStateDone"
                                                        : "UndoStateCannot";
        TUndoListLine line;
        line.Text = FormatText(LocalText("UndoListLine"), {time, LocalText(what), CountToText(a->Items)}) +
                    u" \u2014 "_s + LocalText(state);
        // Why not (or not all of it): the reason as the undo report gives it.
        if (can != TUndoState::Can && !undone && !a->Reason.isEmpty())
            line.Text += u" ("_s + a->Reason + u')';
        // Only the newest shown action that still has undoable items is marked Next; every line
        // after it gets false.
        line.Next = !nextFound && a->Undoable > 0;
        nextFound = nextFound || line.Next;
        lines.push_back(line);
    }
    return lines;
}

} // namespace kestrix::actions
