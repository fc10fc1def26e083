#include "cli/undocommand.h"

#include "cli/actioncommand.h"
#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/quoting.h"
#include "cli/scanoptions.h"
#include "core/actions/undo.h"

using namespace Qt::StringLiterals;

namespace kestrix::cli {

QString UndoHelpText() {
    return u"Usage: kestrix-cli undo [--list] [--journal FILE]\n"
           "Undoes the last action that can be undone: trashed files come back from the trash,\n"
           "moved and renamed files go back to their old place; a file that now occupies the old\n"
           "place is never replaced. Items left unfinished by a crash are settled too. An item\n"
           "that cannot be restored is reported and recorded; the next undo goes on to the\n"
           "action before. Permanent deletes cannot be undone.\n\n"
           "  --list          list the actions of the journal instead\n"
           "  --journal FILE  the action journal (default: the user data folder's actions.jsonl;\n"
           "                  its actions are kept in FILE.d/)"_s;
}

namespace {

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

int RunUndoCommand(QStringList args, TOutput& out) {
    bool list = false;
    QString journal = actions::DefaultJournalPath();
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--help" || arg == u"-h") {
            out.Line(UndoHelpText());
            return ExitOk;
        }
        if (arg == u"--list") {
            list = true;
        } else if (arg == u"--journal" && !args.isEmpty()) {
            journal = args.takeFirst();
        } else {
            PrintError(u"Unexpected argument \"%1\". See kestrix-cli undo --help."_s.arg(arg));
            return ExitUsage;
        }
    }
    if (list)
        return ListJournal(journal, out);
    actions::TActionLock lock(actions::ActionLockPath(journal));
    if (!AcquireCliActionLock(lock))
        return ExitBadInput;
    // Undo is not stopped halfway: a signal ends the program once it has settled every item.
    const TInterruptGuard interrupts;
    const actions::TUndoReport report = actions::UndoLastAction(journal);
    if (!report.Error.isEmpty())
        PrintError(report.Error);
    if (report.ActionId.isEmpty()) {
        if (report.Error.isEmpty())
            out.Line(u"Nothing to undo."_s);
        return report.Error.isEmpty() ? ExitOk : ExitBadInput;
    }
    for (const actions::TUndoItem& item : report.Items)
        out.Line(item.Restored ? u"restored  %1"_s.arg(QuoteName(item.Path))
                               : u"failed    %1: %2"_s.arg(QuoteName(item.Path), item.Reason));
    out.Line(u"%1 of %2 %3 restored."_s.arg(report.Restored)
                 .arg(report.Items.size())
                 .arg(report.Items.size() == 1 ? u"file was"_s : u"files were"_s));
    return interrupts.ExitCode(report.Failed > 0 || !report.Error.isEmpty() ? ExitBadInput : ExitOk);
}

} // namespace kestrix::cli
