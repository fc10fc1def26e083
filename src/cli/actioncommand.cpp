/*
 * Turns the text of --action into an action, then plans it against a search result and either
 * prints the plan or carries it out. RunCliAction gets its plan from actions::PlanAction and
 * prints it. It refuses a plan that would empty a group before any lock is taken. Only then, with
 * apply, does it hold the action lock, fill a TFileOperation queue in plan order and print each
 * outcome from the queue's OnItemDone callback. The counts and reclaimed bytes gathered in that
 * callback feed the final report and the exit code, and AcquireCliActionLock turns the lock's
 * states into a go or a printed refusal.
 */
#include "cli/actioncommand.h"

#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/quoting.h"
#include "core/actions/actionjournal.h"
#include "core/actions/actionlock.h"
#include "core/actions/actionoutcome.h"
#include "core/actions/actionrules.h"
#include "core/actions/fileoperation.h"
#include "core/actions/sharepreview.h"
#include "core/platform/folderpaths.h"
#include "core/platform/realpaths.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kestrix::cli {

using actions::TActionKind;

std::optional<TCliAction> ParseCliAction(const QString& text, QString& error) {
    // The text is split at the first colon only, so "move:/a:b" has the name move and the argument
    // /a:b.
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? text : text.left(colon);
    const QString argument = colon < 0 ? QString() : text.mid(colon + 1);
    TCliAction action;
    action.Argument = argument;
    // The four plain actions take no argument: "trash:" or "clone:x" falls through to the
    // unknown-action error below.
    if (name == u"trash" && colon < 0) {
        action.Kind = TActionKind::Trash;
    } else if (name == u"delete" && colon < 0) {
        action.Kind = TActionKind::Delete;
    } else if (name == u"clone" && colon < 0) {
        action.Kind = TActionKind::Clone;
    } else if (name == u"hardlink" && colon < 0) {
        action.Kind = TActionKind::HardLink;
    } else if (name == u"move" || name == u"move-tree") {
        action.Kind = name == u"move" ? TActionKind::Move : TActionKind::MoveTree;
        if (argument.isEmpty()) {
            error = u"--action %1: missing target folder (%1:DIR)."_s.arg(name);
            return std::nullopt;
        }
        // The queue follows no link: the target by its real path, resolved once here.
        action.Argument = platform::RealPathOf(QDir::cleanPath(QDir::current().absoluteFilePath(argument)));
    } else if (name == u"rename-prefix" || name == u"rename-suffix") {
        action.Kind = name == u"rename-prefix" ? TActionKind::RenamePrefix : TActionKind::RenameSuffix;
        // A rename keeps its affix exactly as written, set above; only an empty text or one
        // holding a character refused in file names stops it.
        switch (actions::CheckAffix(argument)) {
        case actions::TAffixProblem::Empty:
            error = u"--action %1: missing text (%1:TEXT)."_s.arg(name);
            return std::nullopt;
        case actions::TAffixProblem::InvalidCharacters:
            error =
                u"--action %1: the following symbols are not acceptable in file names: \\ / : * ? \" < > |"_s
                    .arg(name);
            return std::nullopt;
        case actions::TAffixProblem::None:
            break;
        }
    } else {
        error = u"--action: unknown action \"%1\"."_s.arg(text);
        return std::nullopt;
    }
    return action;
}

namespace {

// Gives the word printed before each file: both move kinds say move and both rename kinds say
// rename, and a value the switch does not list gives an empty string.
QString Verb(TActionKind kind) {
    switch (kind) {
    case TActionKind::Trash:
        return u"trash"_s;
    case TActionKind::Delete:
        return u"delete"_s;
    case TActionKind::Move:
    case TActionKind::MoveTree:
        return u"move"_s;
    case TActionKind::RenamePrefix:
    case TActionKind::RenameSuffix:
        return u"rename"_s;
    case TActionKind::Clone:
        return u"clone"_s;
    case TActionKind::HardLink:
        return u"hardlink"_s;
    }
    return {};
}

// Gives the part shown after the source: a move shows the destination folder with a trailing
// slash, a rename shows the new name, and other operations show nothing.
QString Target(const actions::TActionItem& item) {
    if (item.Operation == actions::TOperation::opMoveItem)
        return u" -> "_s + QuoteName(WithTrailingSlash(item.DestFolder));
    if (item.Operation == actions::TOperation::opRenameItem)
        return u" -> "_s + QuoteName(item.NewName);
    return {};
}

// Clone and hardlink: which files can share the kept copy's data and why the others are skipped
// (a probe per file system, the metadata a link would change), and the space that would come back.
void PrintSharePlan(const actions::TActionPlan& plan, const TCliAction& action, const QString& verb,
                    TOutput& out) {
    // PreviewShare calls the lambda once per planned file as it checks, so each file's line is
    // printed before the totals it returns.
    const actions::TSharePreview preview = actions::PreviewShare(
        plan, action.ForceMetadata, [&](const actions::TPlannedItem& p, const actions::TShareCheck& check) {
            if (check.Can)
                out.Line(u"%1  %2"_s.arg(verb, QuoteName(p.Item.Source)));
            else
                out.Line(u"skip  %1: %2"_s.arg(QuoteName(p.Item.Source), check.Reason));
        });
    out.Line(
        u"Plan: %1 of %2 file(s) can %3, up to %4 byte(s) to reclaim; nothing changed (add --apply to act)."_s
            .arg(preview.Can)
            .arg(preview.Total)
            .arg(verb)
            .arg(preview.Bytes));
}

} // namespace

int RunCliAction(const ScanState& state, TCompareMode mode, const TCliAction& action, bool apply,
                 TOutput& out) {
    const actions::TActionPlan plan = actions::PlanAction(state, mode, action.Kind, action.Argument);
    const QString verb = Verb(action.Kind);
    // These lines are printed in both modes, ahead of the plan or the outcomes.
    for (const std::size_t i : plan.SameFileKept)
        out.Line(u"left alone  %1 (the same file as a kept member of its group)"_s.arg(
            QuoteName(state.FullPath(state.DupFiles[i]))));
    if (!apply && actions::SharesData(action.Kind)) {
        PrintSharePlan(plan, action, verb, out);
    } else if (!apply) {
        for (const actions::TPlannedItem& p : plan.Items)
            out.Line(u"%1  %2%3"_s.arg(verb, QuoteName(p.Item.Source), Target(p.Item)));
        out.Line(u"Plan: %1 file(s), %2 byte(s) to %3; nothing changed (add --apply to act)."_s
                     .arg(plan.Items.size())
                     .arg(plan.Bytes)
                     .arg(verb));
    }
    // Checked after the plan is printed and before the lock, with or without apply: such a plan
    // ends the command with ExitBadInput and nothing done.
    if (plan.GroupsLosingEveryCopy > 0) {
        PrintError(
            u"%1 group(s) would lose every copy: the selection holds all their files. Nothing was done."_s
                .arg(plan.GroupsLosingEveryCopy));
        return ExitBadInput;
    }
    if (!apply)
        return ExitOk;

    // The lock lives until this function returns, so it covers queueing, every item and the final
    // report.
    actions::TActionLock lock(actions::ActionLockPath(actions::DefaultJournalPath()));
    if (!AcquireCliActionLock(lock))
        return ExitBadInput;
    actions::TFileOperation queue;
    queue.JournalPath = actions::DefaultJournalPath();
    queue.JournalLimits = action.JournalLimits;
    // A name already taken at the target gets another name instead of stopping the item, and no
    // item waits for a confirmation; of all the kinds, only trash adds undo.
    queue.Flags =
        actions::TFileOperationFlag::fofRenameOnCollision | actions::TFileOperationFlag::fofNoConfirmation;
    if (action.Kind == TActionKind::Trash)
        queue.Flags |= actions::TFileOperationFlag::fofAllowUndo;
    // Nothing here stops the run from a line, so the lines may come in steps: the worker does not
    // wait for this thread per file.
    queue.BatchedReports = true;
    queue.ForceMetadata = action.ForceMetadata;
    for (const actions::TPlannedItem& p : plan.Items)
        queue.AddItem(p.Item);
    int done = 0, failed = 0;
    std::int64_t reclaimed = 0;
    // Runs for each item. A success adds to done and reclaimed. A file already gone, or a share
    // the plan expected to skip, counts as neither. Anything else counts as failed.
    queue.OnItemDone = [&](const actions::TActionItem& item, const actions::TItemOutcome& outcome) {
        if (outcome.Succeeded()) {
            ++done;
            reclaimed += outcome.Reclaimed;
            // For delete and for the kinds that share data, no arrow is printed, even when NewPath
            // is set.
            const bool samePlace = action.Kind == TActionKind::Delete || actions::SharesData(action.Kind);
            out.Line(u"%1  %2%3"_s.arg(
                verb, QuoteName(item.Source),
                outcome.NewPath.isEmpty() || samePlace ? QString() : u" -> "_s + QuoteName(outcome.NewPath)));
            for (const QString& warning : outcome.Warnings)
                out.Line(u"  not kept: %1"_s.arg(warning));
        } else if (outcome.Missing) {
            out.Line(u"missing  %1 (already gone, not counted)"_s.arg(QuoteName(item.Source)));
        } else if (outcome.Error == actions::ErrMetadataDiffers || outcome.Error == actions::ErrCannotShare) {
            // What the plan said beforehand: left as it is, no failure.
            out.Line(u"skipped  %1: %2"_s.arg(QuoteName(item.Source), outcome.Reason));
        } else {
            ++failed;
            out.Line(u"failed  %1: %2"_s.arg(QuoteName(item.Source), outcome.Reason));
        }
        // Each reported line is out before the next step: a signal loses none (the items done
        // are all reported before the run ends), a kill at most those of the last 50 ms, which
        // the journal holds.
        out.Flush();
    };
    // While the guard lives, an interrupt calls queue.Abort, and the guard keeps the signal for
    // Signal and ExitCode below.
    const TInterruptGuard interrupts([&queue] { queue.Abort(); });
    try {
        queue.PerformOperations();
    } catch (const std::exception& e) {
        PrintError(QString::fromLocal8Bit(e.what()));
        // An exception stops the batch, and the exit code comes from the guard with ExitBadInput
        // as its fallback.
        return interrupts.ExitCode(ExitBadInput);
    }
    // A journal failure is printed, but the count still follows; the failure makes the exit code
    // ExitBadInput at the end.
    if (!queue.JournalError().isEmpty())
        PrintError(queue.JournalError());
    const QString count = actions::FinalReportText(action.Kind, done, static_cast<int>(plan.Items.size()));
    const QString space =
        actions::SharesData(action.Kind)
            ? actions::SpaceReclaimedText(reclaimed) + u" ("_s + QString::number(reclaimed) + u" bytes)"_s
            : QString();
    if (interrupts.Signal() != 0) {
        // The count's last character is cut so the interruption note continues its sentence.
        out.Line(count.chopped(1) + u"; interrupted; kestrix-cli undo reverts it."_s);
        if (!space.isEmpty())
            out.Line(space);
        return interrupts.ExitCode(ExitBadInput);
    }
    out.Line(count);
    if (!space.isEmpty())
        out.Line(space);
    // ExitBadInput when any item failed or the journal reported an error; skipped and missing
    // files do not count as failures.
    return failed > 0 || !queue.JournalError().isEmpty() ? ExitBadInput : ExitOk;
}

bool AcquireCliActionLock(actions::TActionLock& lock) {
    // Held lets the batch run and Busy names the process that holds the lock. Failed and Free both
    // fall through to the lock's own error message, so only Held returns true.
    switch (lock.TryAcquire()) {
    case actions::TActionLock::TState::Held:
        return true;
    case actions::TActionLock::TState::Busy:
        PrintError(u"Another action is running (%1); only one runs at a time. Nothing was done."_s.arg(
            actions::HolderText(lock.Holder())));
        return false;
    case actions::TActionLock::TState::Failed:
    case actions::TActionLock::TState::Free:
        break;
    }
    PrintError(lock.Error() + u" Nothing was done."_s);
    return false;
}

} // namespace kestrix::cli
