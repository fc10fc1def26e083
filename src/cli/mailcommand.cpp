#include "cli/mailcommand.h"

#include "app/settingsfile.h"
#include "cli/console.h"
#include "cli/mailoutput.h"
#include "cli/scanoptions.h"
#include "email/maildirstore.h"
#include "email/olscanner.h"

#include <QDir>
#include <QFileInfo>
#include <variant>

namespace kestrix::cli {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

struct TMailCommand {
    std::vector<TMaildirRoot> Roots;
    QStringList Folders;
    QStringList ExcludeFolders;
    TOlScanOptions Options = 0;
    TOutputFormat Format = TOutputFormat::Text;
    bool KeepNewest = false;
    QString Action; // "", "trash" or "move"
    QString MoveTarget;
    bool Apply = false;
};

std::optional<TMailCommand> Parse(QStringList args, int& exitCode) {
    exitCode = ExitUsage;
    const TKestrixSettings settings = LoadSettingsFile(TakeSettingsPath(args));
    TMailCommand cmd;
    cmd.Options = settings.OutlookOptions;
    bool subfolders = true;
    QStringList fields;
    std::optional<int> optionsByte;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                PrintError(u"\"%1\" needs a value. See kestrix-cli mail --help."_s.arg(a));
                return std::nullopt;
            }
            return args[++i];
        };
        std::optional<QString> v;
        if (a == u"--maildir" || a == u"--folder" || a == u"--exclude-folder" || a == u"--options" ||
            a == u"--fields" || a == u"--format" || a == u"--action" || a == u"--keep" || a == u"--imap") {
            v = value();
            if (!v)
                return std::nullopt;
        }
        if (a == u"--maildir") {
            const QFileInfo info(*v);
            if (!info.isDir()) {
                PrintError(u"\"%1\" is not a folder."_s.arg(*v));
                exitCode = ExitBadInput;
                return std::nullopt;
            }
            const QString path = info.absoluteFilePath();
            const QString name = info.fileName().isEmpty() ? u"Maildir"_s : info.fileName();
            cmd.Roots.push_back({name, QDir::cleanPath(path)});
        } else if (a == u"--imap") {
            PrintError(u"IMAP accounts are not available in this build yet; use --maildir."_s);
            exitCode = ExitBadInput;
            return std::nullopt;
        } else if (a == u"--folder") {
            cmd.Folders << *v;
        } else if (a == u"--exclude-folder") {
            cmd.ExcludeFolders << *v;
        } else if (a == u"--options") {
            bool ok = false;
            const int n = v->toInt(&ok);
            if (!ok || n < 0 || n > 255) {
                PrintError(u"--options takes a number from 0 to 255."_s);
                return std::nullopt;
            }
            optionsByte = n;
        } else if (a == u"--fields") {
            fields = v->split(u',', Qt::SkipEmptyParts);
        } else if (a == u"--no-subfolders") {
            subfolders = false;
        } else if (a == u"--format") {
            const auto format = ParseOutputFormat(*v);
            if (!format) {
                PrintError(u"--format takes text, csv or json."_s);
                return std::nullopt;
            }
            cmd.Format = *format;
        } else if (a == u"--keep") {
            if (*v != u"oldest" && *v != u"newest") {
                PrintError(u"--keep takes oldest or newest."_s);
                return std::nullopt;
            }
            cmd.KeepNewest = *v == u"newest";
        } else if (a == u"--action") {
            if (*v == u"trash") {
                cmd.Action = *v;
            } else if (v->startsWith(u"move:") && v->size() > 5) {
                cmd.Action = u"move"_s;
                cmd.MoveTarget = v->mid(5);
            } else {
                PrintError(u"--action takes trash or move:FOLDER."_s);
                return std::nullopt;
            }
        } else if (a == u"--apply") {
            cmd.Apply = true;
        } else {
            PrintError(u"Unexpected argument \"%1\". See kestrix-cli mail --help."_s.arg(a));
            return std::nullopt;
        }
    }
    if (cmd.Roots.empty()) {
        PrintError(u"Name a mail store with --maildir DIR. See kestrix-cli mail --help."_s);
        return std::nullopt;
    }
    if (optionsByte && !fields.isEmpty()) {
        PrintError(u"Give either --options or --fields, not both."_s);
        return std::nullopt;
    }
    if (optionsByte)
        cmd.Options = TOlScanOptions(*optionsByte);
    if (!fields.isEmpty()) {
        const auto options = OptionsFromFieldNames(fields, subfolders);
        if (!options) {
            PrintError(u"--fields takes from, to, subject, received-date, body-size and body."_s);
            return std::nullopt;
        }
        cmd.Options = *options;
    } else if (!subfolders) {
        cmd.Options &= TOlScanOptions(~OlOption(olSubfolders));
    }
    // A set without a field to compare is replaced by the program's default, as in the settings.
    if ((cmd.Options & 0xFC) == 0)
        cmd.Options = DefaultOutlookOptions;
    if (cmd.Apply && cmd.Action.isEmpty()) {
        PrintError(u"--apply needs --action."_s);
        return std::nullopt;
    }
    exitCode = ExitOk;
    return cmd;
}

// Adds each named folder to the scanner; every top folder when none is named.
bool AddFolders(TOlScanner& scanner, const QStringList& paths, bool exclude) {
    TMailStore& store = scanner.Store();
    if (paths.isEmpty() && !exclude) {
        auto tops = store.Folders();
        for (TMailFolderPtr f = tops->GetLast(); f; f = tops->GetPrevious())
            scanner.AddScanFolder(TOlFolder(*f));
        return true;
    }
    for (const QString& path : paths) {
        TMailFolderPtr folder = FindFolderByPath(store, path);
        if (!folder) {
            PrintError(u"No mail folder \"%1\" (folder paths look like \"Maildir\\Project\")."_s.arg(path));
            return false;
        }
        exclude ? scanner.AddExcludeFolder(TOlFolder(*folder)) : scanner.AddScanFolder(TOlFolder(*folder));
    }
    return true;
}

int Act(TOlScanner& scanner, const TMailCommand& cmd) {
    scanner.SelectAllButByReceivedTime(cmd.KeepNewest);
    const int n = scanner.CheckedCount();
    TMailFolderPtr target;
    if (cmd.Action == u"move") {
        target = FindFolderByPath(scanner.Store(), cmd.MoveTarget);
        if (!target) {
            PrintError(u"No mail folder \"%1\" to move to."_s.arg(cmd.MoveTarget));
            return ExitBadInput;
        }
    }
    if (!cmd.Apply) {
        for (int i = 0; i < scanner.Count(); ++i) {
            const TOlMailItem& item = scanner.Items(i);
            if (item.Checked)
                PrintError(
                    u"Would %1: %2 %3 \"%4\""_s.arg(cmd.Action == u"move" ? u"move"_s : u"move to Trash"_s,
                                                    item.Folder->FolderPath, item.EntryID, item.Subject));
        }
        PrintError(u"Dry run: %1 e-mail(s) selected; add --apply to act."_s.arg(n));
        return ExitOk;
    }
    const int done = target ? scanner.MoveSelected(*target) : scanner.DeleteSelected();
    const QString report =
        target ? u"%1 of %2 e-mails were moved to the folder."_s : u"%1 of %2 e-mails were deleted."_s;
    PrintError(report.arg(done).arg(n));
    return done == n ? ExitOk : ExitBadInput;
}

int Run(const TMailCommand& cmd) {
    TOlScanner scanner([roots = cmd.Roots] { return OpenMaildirStore(roots); });
    scanner.ScanOptions = cmd.Options;
    if (!AddFolders(scanner, cmd.Folders, false) || !AddFolders(scanner, cmd.ExcludeFolders, true))
        return ExitBadInput;
    scanner.ScanInThisThread();
    if (!scanner.LastError.isEmpty()) {
        PrintError(u"The e-mail scan failed: %1"_s.arg(scanner.LastError));
        return ExitBadInput;
    }
    TMailTotals totals{scanner.ItemsScanned(), scanner.DuplicateGroupCount(), scanner.DuplicateCount(),
                       scanner.SizeOriginals(), scanner.SizeDuplicates()};
    TOlMailItemList view;
    for (int i = 0; i < scanner.Count(); ++i)
        view.push_back(std::make_unique<TOlMailItem>(scanner.Items(i)));
    if (!WriteMailGroups(stdout, view, totals, cmd.Format)) {
        PrintError(u"Cannot write the output."_s);
        return ExitBadInput;
    }
    return cmd.Action.isEmpty() ? ExitOk : Act(scanner, cmd);
}

} // namespace

QString MailHelpText() {
    return u"Usage: kestrix-cli mail --maildir DIR [options]\n"
           "Finds duplicate e-mails in Maildir folders (read-only unless --apply).\n\n"
           "  --maildir DIR            a Maildir (Maildir++ or nested folders); may repeat\n"
           "  --folder PATH            a folder to scan, as \"Name\\Sub\" (DIR's name first); may repeat;\n"
           "                           default: every folder\n"
           "  --exclude-folder PATH    a folder to leave out with its subfolders; may repeat\n"
           "  --options N              the option byte (bit 0 subfolders, 2 from, 3 to, 4 subject,\n"
           "                           5 received date, 6 body size, 7 body); default from the settings\n"
           "  --fields LIST            from,to,subject,received-date,body-size,body (with subfolders)\n"
           "  --no-subfolders          scan only the named folders themselves\n"
           "  --format text|csv|json   output (default text)\n"
           "  --keep oldest|newest     which e-mail of each group is kept by --action (default oldest)\n"
           "  --action trash|move:PATH move the others into the Trash folder or into PATH\n"
           "  --apply                  act; without it the action is only listed\n"
           "  --settings FILE          the settings file to read\n"_s;
}

int RunMailCommand(const QStringList& arguments) {
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        Print(MailHelpText());
        return ExitOk;
    }
    int exitCode = ExitOk;
    const auto cmd = Parse(arguments, exitCode);
    if (!cmd)
        return exitCode;
    try {
        return Run(*cmd);
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()));
        return ExitBadInput;
    }
}

} // namespace kestrix::cli
