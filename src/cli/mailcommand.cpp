/*
 * Runs the mail subcommand: parses the arguments into a command, opens a Maildir or IMAP store
 * through the scanner's factory, and then either undoes the last journaled e-mail action or scans
 * the chosen folders. After a scan it prints the groups and, when an action was given, lists it or
 * carries it out. Run is the hub: it leaves for Undo before any folder is added, reports scan
 * notes on standard error, writes the groups, and only then calls Act. Act (with --apply) and Undo
 * both take the action lock on the default journal path before any mail moves.
 */
#include "cli/mailcommand.h"

#include "cli/actioncommand.h"
#include "cli/console.h"
#include "cli/mailoptions.h"
#include "cli/mailoutput.h"
#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/email/mailjournal.h"
#include "core/email/olscanner.h"

namespace kestrix::cli {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

// Adds each named folder to the scanner; every top folder when none is named.
bool AddFolders(TOlScanner& scanner, const QStringList& paths, bool exclude) {
    TMailStore& store = scanner.Store();
    // An empty exclude list does not take this branch; it falls through to the loop, which then
    // adds nothing.
    if (paths.isEmpty() && !exclude) {
        auto tops = store.Folders();
        // Walks the top folders from last to first, so they are added in the reverse of the
        // store's order.
        for (TMailFolderPtr f = tops->GetLast(); f; f = tops->GetPrevious())
            scanner.AddScanFolder(TOlFolder(*f));
        return true;
    }
    for (const QString& path : paths) {
        TMailFolderPtr folder = FindFolderByPath(store, path);
        if (!folder) {
            // The first unknown path stops the whole call; folders added before it stay added, and
            // Run returns ExitBadInput.
            PrintError(u"No mail folder \"%1\" (folder paths look like \"Maildir\\Project\")."_s.arg(path));
            return false;
        }
        exclude ? scanner.AddExcludeFolder(TOlFolder(*folder)) : scanner.AddScanFolder(TOlFolder(*folder));
    }
    return true;
}

int Act(TOlScanner& scanner, const TMailCommand& cmd, TOutput& out) {
    // n counts the items checked by this selection; it is the total that every count and the exit
    // code below are measured against.
    scanner.SelectAllButByReceivedTime(cmd.KeepNewest);
    const int n = scanner.CheckedCount();
    TMailFolderPtr target;
    // The target is looked up before the dry run, so a wrong move folder fails even without
    // --apply.
    if (cmd.Action == u"move") {
        target = FindFolderByPath(scanner.Store(), cmd.MoveTarget);
        if (!target) {
            PrintError(u"No mail folder \"%1\" to move to."_s.arg(cmd.MoveTarget));
            return ExitBadInput;
        }
    }
    // Dry run: only a line per checked item and the total are printed; no lock is taken and no
    // journal path is set.
    if (!cmd.Apply) {
        for (int i = 0; i < scanner.Count(); ++i) {
            const TOlMailItem& item = scanner.Items(i);
            if (item.Checked)
                out.Line(
                    u"Would %1: %2 %3 \"%4\""_s.arg(cmd.Action == u"move" ? u"move"_s : u"move to Trash"_s,
                                                    item.Folder->FolderPath, item.EntryID, item.Subject));
        }
        out.Line(u"Dry run: %1 e-mail(s) selected; add --apply to act."_s.arg(n));
        return ExitOk;
    }
    // Those already in the target folder count as done, as the window counts them.
    int already = 0;
    // Case-insensitive path compare. For example, 5 checked e-mails with 2 already in the target
    // report done + 2 out of 5.
    if (target) {
        const QString targetPath = GetFolderPath(*target);
        for (int i = 0; i < scanner.Count(); ++i)
            already += scanner.Items(i).Checked &&
                       scanner.Items(i).Folder->FolderPath.compare(targetPath, Qt::CaseInsensitive) == 0;
    }
    // One action at a time, and journaled as the window journals its own: no journal, no action.
    actions::TActionLock lock(actions::ActionLockPath(actions::DefaultJournalPath()));
    // Failing to get the lock ends the command before the journal path is set or anything moves.
    if (!AcquireCliActionLock(lock))
        return ExitBadInput;
    scanner.JournalPath = MailJournalPath(actions::DefaultJournalPath());
    // The window's final count, on standard output as the file actions' count.
    const auto report = [&](int done) {
        out.Line(FormatText(LocalText(target ? "NumberOfEmailsMoved" : "NumberOfEmailsDeleted"),
                            {CountToText(done + already), CountToText(n)}));
    };
    int done = 0;
    try {
        // Moves to the target with --action move:PATH, otherwise deletes; the result is the number
        // of items actually acted on.
        done = target ? scanner.MoveSelected(*target) : scanner.DeleteSelected();
    } catch (const TMailStoreError& e) {
        // A store error still reports how far the action got, from the scanner's own count, before
        // the error message.
        report(scanner.LastActionDone());
        PrintError(e.Message());
        return ExitBadInput;
    }
    report(done);
    if (already > 0)
        PrintError(u"Note: %1 of them already were in the folder and were left there."_s.arg(already));
    if (const QString note = scanner.Store().ActionNote(); !note.isEmpty())
        PrintError(note);
    // Success needs every checked item counted: with n = 5, done = 3 and already = 2 it is ExitOk;
    // with done = 2 it is ExitBadInput.
    return done + already == n ? ExitOk : ExitBadInput;
}

int Undo(TMailStore& store, TOutput& out) {
    actions::TActionLock lock(actions::ActionLockPath(actions::DefaultJournalPath()));
    if (!AcquireCliActionLock(lock))
        return ExitBadInput;
    TMailJournal journal(MailJournalPath(actions::DefaultJournalPath()));
    const TMailAction last = journal.LastAction();
    // An empty id means the journal holds no action to undo, which counts as success.
    if (last.Id.isEmpty()) {
        out.Line(LocalText("NothingToUndo"));
        return ExitOk;
    }
    // Undo marks the action done with first; in another store it would be lost, not undone.
    QStringList served;
    // Collects the store ids of the top folders of the opened store; an action that moved e-mails
    // of any other store is refused before anything is undone.
    const auto tops = store.Folders();
    for (TMailFolderPtr f = tops->GetLast(); f; f = tops->GetPrevious())
        served << f->StoreID();
    for (const TMailMoved& m : last.Moved)
        if (!served.contains(m.Store)) {
            PrintError(u"The last e-mail action moved e-mails of \"%1\"; name that store (--maildir or "
                       "--imap) to undo it."_s.arg(m.Store));
            return ExitBadInput;
        }
    const TMailUndoReport report = UndoLastMailAction(store, journal);
    for (const TMailUndoReport::TBack& back : report.Back)
        out.Line(u"put back  %1 (now %2)"_s.arg(back.Item, back.Now));
    out.Line(FormatText(LocalText("NumberOfEmailsRestored"),
                        {CountToText(report.Back.size()), CountToText(report.Total)}));
    if (!report.Error.isEmpty())
        PrintError(report.Error);
    // Success only when every journaled e-mail came back and no error was reported.
    return int(report.Back.size()) == report.Total && report.Error.isEmpty() ? ExitOk : ExitBadInput;
}

int Run(const TMailCommand& cmd, TOutput& out) {
    // The factory captures copies of roots and accounts; an IMAP store is opened whenever accounts
    // were given, otherwise the Maildir roots.
    TOlScanner scanner([roots = cmd.Roots, accounts = cmd.Accounts]() -> std::unique_ptr<TMailStore> {
        if (!accounts.empty())
            return OpenImapStore(accounts);
        return OpenMaildirStore(roots);
    });
    if (cmd.Undo)
        return Undo(scanner.Store(), out);
    scanner.ScanOptions = cmd.Options;
    // Scan folders are added before exclude folders; either call failing ends the command without
    // scanning.
    if (!AddFolders(scanner, cmd.Folders, false) || !AddFolders(scanner, cmd.ExcludeFolders, true))
        return ExitBadInput;
    // An account connects here first, so that a certificate to accept is named before the scan.
    if (!cmd.Accounts.empty())
        scanner.Store().GetDefaultFolder(TDefaultFolder::olFolderDeletedItems);
    scanner.ScanInThisThread();
    // A scan error stops the command before any output or action.
    if (!scanner.LastError.isEmpty()) {
        PrintError(u"The e-mail scan failed: %1"_s.arg(scanner.LastError));
        return ExitBadInput;
    }
    const TOlScanReport& report = scanner.ScanReport();
    for (const TOlScanNote& n : report.FoldersNotRead)
        PrintError(u"Folder not read: %1: %2"_s.arg(n.Where, n.Why));
    for (const TOlScanNote& n : report.MessagesNotRead)
        PrintError(u"Message not read: %1: %2"_s.arg(n.Where, n.Why));
    for (const TOlScanNote& n : report.NotEmails)
        PrintError(u"Not an e-mail: %1: %2"_s.arg(n.Where, n.Why));
    // Counts from the three note lists go into the totals next to the scanner's statistics.
    TMailTotals totals{scanner.Statistics(), int(report.NotEmails.size()), int(report.FoldersNotRead.size()),
                       int(report.MessagesNotRead.size())};
    TOlMailItemList view;
    // The view holds its own copies of the scanned items, built in the scanner's item order, for
    // the writer.
    for (int i = 0; i < scanner.Count(); ++i)
        view.push_back(std::make_unique<TOlMailItem>(scanner.Items(i)));
    WriteMailGroups(out, view, totals, cmd.Format);
    // No action is attempted when the group output could not be written.
    if (out.Failed())
        return ExitWriteFailed; // main reports why
    return cmd.Action.isEmpty() ? ExitOk : Act(scanner, cmd, out);
}

} // namespace

QString MailHelpText() {
    return HelpText(MailSyntax());
}

int RunMailCommand(const QStringList& arguments, TOutput& out) {
    if (AsksForHelp(arguments)) {
        out.Line(MailHelpText());
        return ExitOk;
    }
    int exitCode = ExitOk;
    // On failure the parser has already reported the problem and set exitCode, which is returned
    // as it stands.
    const auto cmd = ParseMailCommand(arguments, exitCode);
    if (!cmd)
        return exitCode;
    try {
        return Run(*cmd, out);
    } catch (const TCertificateError& e) {
        PrintError(e.Message());
        if (!e.Fingerprint.isEmpty())
            PrintError(u"Once your mail provider has confirmed this fingerprint, give it with "
                       "--accept-fingerprint %1."_s.arg(e.Fingerprint));
        return ExitBadInput;
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()));
        return ExitBadInput;
    }
}

} // namespace kestrix::cli
