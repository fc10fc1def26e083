#include "cli/mailcommand.h"

#include "cli/console.h"
#include "cli/mailoutput.h"
#include "cli/scanoptions.h"
#include "core/email/imapstore.h"
#include "core/email/keyring.h"
#include "core/email/maildirstore.h"
#include "core/email/olscanner.h"
#include "core/settings/settingsfile.h"

#include <fcntl.h>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace kestrix::cli {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

struct TMailCommand {
    std::vector<TMaildirRoot> Roots;
    std::vector<TImapAccount> Accounts;
    QStringList Folders;
    QStringList ExcludeFolders;
    TOlScanOptions Options = 0;
    TOutputFormat Format = TOutputFormat::Text;
    bool KeepNewest = false;
    QString Action; // "", "trash" or "move"
    QString MoveTarget;
    bool Apply = false;
};

// The first line of a regular file of at most 4 KiB, without its line end; its bytes as they are
// (a password need not be UTF-8).
std::optional<QByteArray> ReadPasswordFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 4096) {
        bytes.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, bytes.data(), std::size_t(bytes.size()));
        bytes.resize(n < 0 ? 0 : qsizetype(n));
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// user@host[:port]
std::optional<TImapAccount> ParseImapAccount(const QString& text) {
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at == text.size() - 1)
        return std::nullopt;
    TImapAccount a;
    a.User = text.left(at);
    QString host = text.mid(at + 1);
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        a.Port = host.mid(colon + 1).toInt(&ok);
        if (!ok || a.Port <= 0 || a.Port > 65535)
            return std::nullopt;
        host = host.left(colon);
    }
    a.Host = host;
    a.Name = a.User + u'@' + a.Host;
    return a;
}

std::optional<TMailCommand> Parse(QStringList args, int& exitCode) {
    exitCode = ExitUsage;
    QString error;
    const auto choice = TakeSettingsPath(args, error);
    if (!choice) {
        PrintError(error);
        return std::nullopt;
    }
    const auto loaded = LoadCliSettings(*choice, exitCode);
    if (!loaded)
        return std::nullopt;
    exitCode = ExitUsage;
    const TKestrixSettings& settings = *loaded;
    TMailCommand cmd;
    cmd.Options = settings.OutlookOptions;
    bool subfolders = true;
    QStringList fields;
    std::optional<int> optionsByte;
    int timeout = TImapAccount{}.TimeoutSeconds;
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
            a == u"--fields" || a == u"--format" || a == u"--action" || a == u"--keep" || a == u"--imap" ||
            a == u"--password-file" || a == u"--accept-fingerprint" || a == u"--timeout") {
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
            const auto account = ParseImapAccount(*v);
            if (!account) {
                PrintError(u"--imap takes user@host or user@host:port."_s);
                return std::nullopt;
            }
            cmd.Accounts.push_back(*account);
        } else if (a == u"--starttls" || a == u"--tls") {
            if (cmd.Accounts.empty()) {
                PrintError(u"%1 follows the --imap account it belongs to."_s.arg(a));
                return std::nullopt;
            }
            cmd.Accounts.back().Security = a == u"--tls" ? TImapSecurity::Tls : TImapSecurity::StartTls;
            if (a == u"--starttls" && cmd.Accounts.back().Port == 993)
                cmd.Accounts.back().Port = 143;
        } else if (a == u"--password-file") {
            const auto password = ReadPasswordFile(*v);
            if (!password || cmd.Accounts.empty()) {
                PrintError(cmd.Accounts.empty()
                               ? u"--password-file follows the --imap account it belongs to."_s
                               : u"Cannot read the password file \"%1\" (a regular file of at most "
                                 "4 KiB)."_s.arg(*v));
                exitCode = cmd.Accounts.empty() ? ExitUsage : ExitBadInput;
                return std::nullopt;
            }
            if (password->isEmpty()) {
                PrintError(u"The password file \"%1\" is empty: its first line is the password."_s.arg(*v));
                exitCode = ExitBadInput;
                return std::nullopt;
            }
            cmd.Accounts.back().Password = *password;
        } else if (a == u"--accept-fingerprint") {
            if (cmd.Accounts.empty()) {
                PrintError(u"--accept-fingerprint follows the --imap account it belongs to."_s);
                return std::nullopt;
            }
            cmd.Accounts.back().AcceptedFingerprint = *v;
        } else if (a == u"--timeout") {
            bool ok = false;
            timeout = v->toInt(&ok);
            if (!ok || timeout < 1 || timeout > 3600) {
                PrintError(u"--timeout takes a number of seconds from 1 to 3600."_s);
                return std::nullopt;
            }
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
            if (!format || *format == TOutputFormat::Html) {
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
    if (cmd.Roots.empty() == cmd.Accounts.empty()) {
        PrintError(u"Name Maildir folders (--maildir DIR) or IMAP accounts (--imap user@host), not both. See "
                   "kestrix-cli mail --help."_s);
        return std::nullopt;
    }
    for (TImapAccount& account : cmd.Accounts)
        account.TimeoutSeconds = timeout;
    for (TImapAccount& account : cmd.Accounts) {
        if (!account.Password.isEmpty())
            continue;
        // Without a password file the keyring entry the window stores for the account is used.
        const TImapAccountSetting setting{
            account.Host, account.Port, account.Security == TImapSecurity::StartTls, account.User, {}};
        const TKeyringAnswer answer = ReadKeyringPassword(setting.KeyringKey());
        if (!answer.Password) {
            PrintError(answer.Error.isEmpty()
                           ? u"The desktop keyring holds no password for %1; give one with --password-file "
                             "FILE."_s.arg(account.Name)
                           : u"%1\nGive the password of %2 with --password-file FILE."_s.arg(answer.Error,
                                                                                             account.Name));
            exitCode = ExitBadInput;
            return std::nullopt;
        }
        account.Password = answer.Password->toUtf8();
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
    // Those already in the target folder count as done, as the window counts them.
    int already = 0;
    if (target) {
        const QString targetPath = GetFolderPath(*target);
        for (int i = 0; i < scanner.Count(); ++i)
            already += scanner.Items(i).Checked &&
                       scanner.Items(i).Folder->FolderPath.compare(targetPath, Qt::CaseInsensitive) == 0;
    }
    const QString report =
        target ? u"%1 of %2 e-mails were moved to the folder."_s : u"%1 of %2 e-mails were deleted."_s;
    int done = 0;
    try {
        done = target ? scanner.MoveSelected(*target) : scanner.DeleteSelected();
    } catch (const TMailStoreError& e) {
        PrintError(report.arg(scanner.LastActionDone() + already).arg(n));
        PrintError(e.Message());
        return ExitBadInput;
    }
    PrintError(report.arg(done + already).arg(n));
    if (already > 0)
        PrintError(u"Note: %1 of them already were in the folder and were left there."_s.arg(already));
    if (const QString note = scanner.Store().ActionNote(); !note.isEmpty())
        PrintError(note);
    return done + already == n ? ExitOk : ExitBadInput;
}

int Run(const TMailCommand& cmd, TOutput& out) {
    TOlScanner scanner([roots = cmd.Roots, accounts = cmd.Accounts]() -> std::unique_ptr<TMailStore> {
        if (!accounts.empty())
            return OpenImapStore(accounts);
        return OpenMaildirStore(roots);
    });
    scanner.ScanOptions = cmd.Options;
    if (!AddFolders(scanner, cmd.Folders, false) || !AddFolders(scanner, cmd.ExcludeFolders, true))
        return ExitBadInput;
    // An account connects here first, so that a certificate to accept is named before the scan.
    if (!cmd.Accounts.empty())
        scanner.Store().GetDefaultFolder(TDefaultFolder::olFolderDeletedItems);
    scanner.ScanInThisThread();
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
    TMailTotals totals{scanner.ItemsScanned(),
                       scanner.DuplicateGroupCount(),
                       scanner.DuplicateCount(),
                       scanner.SizeOriginals(),
                       scanner.SizeDuplicates(),
                       int(report.NotEmails.size()),
                       int(report.FoldersNotRead.size()),
                       int(report.MessagesNotRead.size())};
    TOlMailItemList view;
    for (int i = 0; i < scanner.Count(); ++i)
        view.push_back(std::make_unique<TOlMailItem>(scanner.Items(i)));
    WriteMailGroups(out, view, totals, cmd.Format);
    if (out.Failed())
        return ExitWriteFailed; // main reports why
    return cmd.Action.isEmpty() ? ExitOk : Act(scanner, cmd);
}

} // namespace

QString MailHelpText() {
    return u"Usage: kestrix-cli mail --maildir DIR [options]\n"
           "       kestrix-cli mail --imap user@host[:port] [--tls|--starttls] [--password-file FILE] "
           "[options]\n"
           "Finds duplicate e-mails in Maildir folders or IMAP accounts (read-only unless --apply).\n\n"
           "  --maildir DIR            a Maildir (Maildir++ or nested folders); may repeat\n"
           "  --imap user@host[:port]  an IMAP account over TLS (port 993) or --starttls (port 143); may "
           "repeat\n"
           "  --password-file FILE     the account's password: the first line of FILE; without it\n"
           "                           the password the window stored in the desktop keyring\n"
           "  --accept-fingerprint FP  accept the server's certificate with this SHA-256 fingerprint\n"
           "                           (only after checking it with the mail provider)\n"
           "  --timeout SECONDS        give a silent server up after this long (default 30)\n"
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

int RunMailCommand(const QStringList& arguments, TOutput& out) {
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        out.Line(MailHelpText());
        return ExitOk;
    }
    int exitCode = ExitOk;
    const auto cmd = Parse(arguments, exitCode);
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
