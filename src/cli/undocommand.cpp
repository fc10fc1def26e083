/*
 * Runs the undo command. With --list it prints one summary line per journal action; otherwise it
 * takes the action lock and undoes the last action that can be undone. It then prints one line per
 * item and a localized restored count. A signal during the undo sets a stop flag that
 * UndoLastAction receives. The final exit status passes through the interrupt guard, which gets a
 * different fallback depending on whether the undo was interrupted. The journal is the user data
 * folder's actions.jsonl unless --journal names another.
 */
#include "cli/undocommand.h"

#include "cli/actioncommand.h"
#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/quoting.h"
#include "core/actions/undo.h"
#include "core/base/localtext.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace kestrix::cli {

namespace {

TCommandSyntax UndoSyntax() {
    return {u"undo"_s,
            u"Usage: kestrix-cli undo [--list] [--journal FILE]\n"
            "Undoes the last action that can be undone: trashed files come back from the trash,\n"
            "moved and renamed files go back to their old place; a file that now occupies the old\n"
            "place is never replaced. Items left unfinished by a crash are settled too. An item\n"
            "that cannot be restored is reported and recorded; the next undo goes on to the\n"
            "action before. Permanent deletes cannot be undone.\n\n"_s,
            {{u"list"_s, {}, u"list the actions of the journal instead"_s},
             {u"journal"_s, u"FILE"_s,
              u"the action journal (default: the user data folder's actions.jsonl;\n"
              "its actions are kept in FILE.d/)"_s}},
            false,
            {},
            {}};
}

// Listing takes no lock and changes nothing; a read error is printed and returns ExitBadInput
// before any line is written.
int ListJournal(const QString& journal, TOutput& out) {
    QString error;
    const auto entries = actions::ReadJournal(journal, error);
    if (!error.isEmpty()) {
        PrintError(error);
        return ExitBadInput;
    }
    const auto list = actions::ListActions(entries);
    if (list.empty())
        out.Line(u"No actions in the journal."_s);
    for (const actions::TJournalAction& a : list) {
        // A line looks like "ID  TIME  OP: 5 item(s), 4 done, 1 failed". The unfinished, undone
        // and not-restored parts follow only when nonzero, and the undo state text always comes
        // last.
        QString line = u"%1  %2  %3: %4 item(s), %5 done, %6 failed"_s.arg(a.Id, a.Time, a.Operation)
                           .arg(a.Items)
                           .arg(a.Done)
                           .arg(a.Failed);
        if (a.Unfinished > 0)
            line += u", %1 unfinished"_s.arg(a.Unfinished);
        if (a.Undone > 0)
            line += u", %1 undone"_s.arg(a.Undone);
        if (a.UndoFailed > 0)
            line += u", %1 not restored"_s.arg(a.UndoFailed);
        line += u", "_s + actions::UndoStateText(a);
        out.Line(line);
    }
    return ExitOk;
}

} // namespace

QString UndoHelpText() {
    return HelpText(UndoSyntax());
}

int RunUndoCommand(const QStringList& args, TOutput& out) {
    int exitCode = ExitOk;
    const auto given = ReadArguments(UndoSyntax(), args, out, exitCode);
    if (!given)
        return exitCode;
    const QString journal =
        given->IsSet(u"journal") ? given->Value(u"journal") : actions::DefaultJournalPath();
    // --list is checked before the lock is taken, so listing never waits on or fails over the
    // lock.
    if (given->IsSet(u"list"))
        return ListJournal(journal, out);
    // The lock path comes from the journal path, so a journal given by --journal has its own lock.
    // The lock object lives until the function returns and so covers the whole undo.
    actions::TActionLock lock(actions::ActionLockPath(journal));
    // Status 1 when the lock cannot be taken; nothing is undone.
    if (!AcquireCliActionLock(lock))
        return ExitBadInput;
    // A signal stops the undo after the item in hand; the next undo goes on with the rest.
    std::atomic<bool> stop{false};
    const TInterruptGuard interrupts([&stop] { stop = true; });
    const actions::TUndoReport report = actions::UndoLastAction(journal, {{}, &stop});
    if (!report.Error.isEmpty())
        PrintError(report.Error);
    // An empty action id means no action was undone. Without an error there was simply nothing
    // left, and the status is 0. With an error, the error was printed above and the status is
    // ExitBadInput.
    if (report.ActionId.isEmpty()) {
        if (report.Error.isEmpty())
            out.Line(u"Nothing to undo."_s);
        return report.Error.isEmpty() ? ExitOk : ExitBadInput;
    }
    // The item states are tested in this order: a cloned item that had nothing to put back, then a
    // restored item, then a failure with its reason. Each path is passed through QuoteName.
    for (const actions::TUndoItem& item : report.Items)
        out.Line(item.NothingToRestore
                     ? u"unchanged %1 (cloned: nothing to restore)"_s.arg(QuoteName(item.Path))
                 : item.Restored ? u"restored  %1"_s.arg(QuoteName(item.Path))
                                 : u"failed    %1: %2"_s.arg(QuoteName(item.Path), item.Reason));
    // An interrupted undo counts against the planned items rather than the items reported.
    // chopped(1) drops the last character of the localized text so that "; interrupted…" can
    // follow it.
    if (report.Interrupted) {
        out.Line(u"%1; interrupted; kestrix-cli undo restores the rest."_s.arg(
            FormatText(LocalText("NumberOfFilesRestored"),
                       {QString::number(report.Restored), QString::number(report.Planned)})
                .chopped(1)));
        return interrupts.ExitCode(ExitBadInput);
    }
    out.Line(FormatText(LocalText("NumberOfFilesRestored"),
                        {QString::number(report.Restored), QString::number(report.Items.size())}));
    // Status 1 when any item failed or an error was printed, even if other items were restored.
    return interrupts.ExitCode(report.Failed > 0 || !report.Error.isEmpty() ? ExitBadInput : ExitOk);
}

} // namespace kestrix::cli
