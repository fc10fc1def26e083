/*
 * Turns the mail subcommand's arguments into a TMailCommand in two phases. First the option
 * table's setters fill a TMailArguments as ParseOptions meets each option; then Complete checks
 * the combination against the loaded settings and fills in timeouts, keyring passwords and the
 * scan option byte. The same table built with a null target gives the help text, so help and
 * parsing share one list. Errors are TOptionError values carrying an exit code: ExitUsage for
 * misused options, ExitBadInput for unreadable input. Options that refine an account apply to the
 * last --imap before them, so their order on the command line matters.
 */
#include "cli/mailoptions.h"

#include "cli/clisettings.h"
#include "core/email/keyring.h"
#include "core/settings/mailaccounts.h"

#include <fcntl.h>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

// The first line of a regular file of at most 4 KiB, without its line end; its bytes as they are
// (a password need not be UTF-8).
std::optional<QByteArray> ReadPasswordFile(const QString& path) {
    // O_NOFOLLOW refuses a symbolic link as the file itself, and O_NONBLOCK keeps the open of a
    // FIFO from waiting; fstat below then rejects anything not regular.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    // The size limit uses the size fstat reported; a file that grows later is read only up to that
    // size.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 4096) {
        bytes.resize(qsizetype(st.st_size));
        // A single read: a short read keeps what arrived, and a read error leaves no bytes, which
        // SetPassword reports as an empty file.
        const ssize_t n = ::read(fd, bytes.data(), std::size_t(bytes.size()));
        bytes.resize(n < 0 ? 0 : qsizetype(n));
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    // For example, the bytes "secret\r\nnext" give "secret"; a file without a line end gives all
    // its bytes.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// user@host[:port]
std::optional<TImapAccount> ParseImapAccount(const QString& text) {
    // The last '@' splits, so the user part may itself hold '@': "a@b@host:143" gives user "a@b",
    // host "host", port 143. An empty user or an empty host is rejected.
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at == text.size() - 1)
        return std::nullopt;
    TImapAccount a;
    a.User = text.left(at);
    QString host = text.mid(at + 1);
    const qsizetype colon = host.lastIndexOf(u':');
    // A port is split off only when the colon has host characters before it; it must be a whole
    // number from 1 to 65535.
    if (colon > 0) {
        bool ok = false;
        a.Port = host.mid(colon + 1).toInt(&ok);
        if (!ok || a.Port <= 0 || a.Port > 65535)
            return std::nullopt;
        host = host.left(colon);
    }
    a.Host = host;
    // The name leaves out the port; it is what error messages use for the account.
    a.Name = a.User + u'@' + a.Host;
    return a;
}

using TStep = std::optional<TOptionError>;

TOptionError Usage(const QString& message) {
    return {message, ExitUsage};
}

TOptionError Bad(const QString& message) {
    return {message, ExitBadInput};
}

// What the options gave before the settings are read.
struct TMailArguments {
    TMailCommand Command;
    bool Subfolders = true;
    QStringList Fields;
    // Kept optional so that a given --options 0 can be told apart from no --options at all.
    std::optional<int> OptionsByte;
    int Timeout = 0; // 0: the settings' ImapTimeout

    // Points into Command.Accounts; setters use it at once, before another --imap can grow the
    // vector.
    TImapAccount* LastAccount() { return Command.Accounts.empty() ? nullptr : &Command.Accounts.back(); }
};

TStep AddMaildir(TMailCommand& cmd, const QString& value) {
    const QFileInfo info(value);
    if (!info.isDir())
        return Bad(u"\"%1\" is not a folder."_s.arg(value));
    // A path whose file name is empty (such as one ending in a slash) gets the name "Maildir"; the
    // stored path is absolute and cleaned.
    const QString name = info.fileName().isEmpty() ? u"Maildir"_s : info.fileName();
    cmd.Roots.push_back({name, QDir::cleanPath(info.absoluteFilePath())});
    return std::nullopt;
}

TStep SetPassword(TMailArguments& a, const QString& value) {
    TImapAccount* account = a.LastAccount();
    if (account == nullptr)
        return Usage(u"--password-file follows the --imap account it belongs to."_s);
    const auto password = ReadPasswordFile(value);
    if (!password)
        return Bad(u"Cannot read the password file \"%1\" (a regular file of at most 4 KiB)."_s.arg(value));
    // A file whose first line is empty gives no password and is refused.
    if (password->isEmpty())
        return Bad(u"The password file \"%1\" is empty: its first line is the password."_s.arg(value));
    account->Password = *password;
    return std::nullopt;
}

TStep SetSecurity(TMailArguments& a, TImapSecurity security) {
    TImapAccount* account = a.LastAccount();
    const bool tls = security == TImapSecurity::Tls;
    if (account == nullptr)
        return Usage(
            u"%1 follows the --imap account it belongs to."_s.arg(tls ? u"--tls"_s : u"--starttls"_s));
    account->Security = security;
    // Only a port of 993 becomes 143 for STARTTLS; any other port stays, and a later --tls does
    // not turn 143 back into 993.
    if (!tls && account->Port == 993)
        account->Port = 143;
    return std::nullopt;
}

TStep SetAction(TMailCommand& cmd, const QString& value) {
    if (value == u"trash") {
        cmd.Action = value;
    } else if (value.startsWith(u"move:") && value.size() > 5) {
        cmd.Action = u"move"_s;
        cmd.MoveTarget = value.mid(5);
    } else {
        return Usage(u"--action takes trash or move:FOLDER."_s);
    }
    return std::nullopt;
}

// A number from `low` to `high`, or the message.
TStep SetNumber(int& target, const QString& value, int low, int high, const QString& message) {
    bool ok = false;
    const int n = value.toInt(&ok);
    // A value that is not a whole number or lies outside low to high gives the usage message, and
    // target is left unchanged.
    if (!ok || n < low || n > high)
        return Usage(message);
    target = n;
    return std::nullopt;
}

// Each option's setter writes into `a`; a null `a` gives the table for the help.
std::vector<TOption> MailOptions(TMailArguments* a) {
    // With a null target each setter is empty, as the help needs; otherwise each setter writes
    // through the captured pointer, so the TMailArguments must outlive the table.
    auto set = [a](auto body) -> TOptionSetter {
        if (a == nullptr)
            return {};
        return [a, body](const QString& value) -> TStep {
            return body(*a, value);
        };
    };
    return {
        {u"maildir"_s, u"DIR"_s, u"a Maildir (Maildir++ or nested folders); may repeat"_s, false,
         set([](TMailArguments& m, const QString& v) { return AddMaildir(m.Command, v); })},
        {u"imap"_s, u"user@host[:port]"_s,
         u"an IMAP account over TLS (port 993) or --starttls (port 143);\nmay repeat"_s, false,
         set([](TMailArguments& m, const QString& v) -> TStep {
             const auto account = ParseImapAccount(v);
             if (!account)
                 return Usage(u"--imap takes user@host or user@host:port."_s);
             m.Command.Accounts.push_back(*account);
             return std::nullopt;
         })},
        {u"tls"_s,
         {},
         u"the --imap account before uses TLS (the default)"_s,
         false,
         set([](TMailArguments& m, const QString&) { return SetSecurity(m, TImapSecurity::Tls); })},
        {u"starttls"_s,
         {},
         u"the --imap account before uses STARTTLS (port 143 unless given)"_s,
         false,
         set([](TMailArguments& m, const QString&) { return SetSecurity(m, TImapSecurity::StartTls); })},
        {u"password-file"_s, u"FILE"_s,
         u"the account's password: the first line of FILE; without it\n"
         "the password the window stored in the desktop keyring"_s,
         false, set(SetPassword)},
        {u"accept-fingerprint"_s, u"FP"_s,
         u"accept the server's certificate with this SHA-256 fingerprint\n"
         "(only after checking it with the mail provider)"_s,
         false, set([](TMailArguments& m, const QString& v) -> TStep {
             TImapAccount* account = m.LastAccount();
             if (account == nullptr)
                 return Usage(u"--accept-fingerprint follows the --imap account it belongs to."_s);
             account->AcceptedFingerprint = v;
             return std::nullopt;
         })},
        {u"timeout"_s, u"SECONDS"_s,
         u"give a silent server up after this long (default: the settings' ImapTimeout, 30)"_s, false,
         set([](TMailArguments& m, const QString& v) {
             return SetNumber(m.Timeout, v, 1, 3600,
                              u"--timeout takes a number of seconds from 1 to 3600."_s);
         })},
        {u"folder"_s, u"PATH"_s,
         u"a folder to scan, as \"Name\\Sub\" (DIR's name first); may repeat;\ndefault: every folder"_s,
         false, set([](TMailArguments& m, const QString& v) -> TStep {
             m.Command.Folders << v;
             return std::nullopt;
         })},
        {u"exclude-folder"_s, u"PATH"_s, u"a folder to leave out with its subfolders; may repeat"_s, false,
         set([](TMailArguments& m, const QString& v) -> TStep {
             m.Command.ExcludeFolders << v;
             return std::nullopt;
         })},
        {u"options"_s, u"N"_s,
         u"the option byte (bit 0 subfolders, 2 from, 3 to, 4 subject,\n"
         "5 received date, 6 body size, 7 body); default from the settings"_s,
         false, set([](TMailArguments& m, const QString& v) {
             int n = 0;
             // The number goes into a local first, so OptionsByte stays unset when the value is
             // refused.
             auto error = SetNumber(n, v, 0, 255, u"--options takes a number from 0 to 255."_s);
             if (!error)
                 m.OptionsByte = n;
             return error;
         })},
        {u"fields"_s, u"LIST"_s, u"from,to,subject,received-date,body-size,body (with subfolders)"_s, false,
         set([](TMailArguments& m, const QString& v) -> TStep {
             // Empty parts are dropped: "from,,to" gives two field names.
             m.Fields = v.split(u',', Qt::SkipEmptyParts);
             return std::nullopt;
         })},
        {u"no-subfolders"_s,
         {},
         u"scan only the named folders themselves"_s,
         false,
         set([](TMailArguments& m, const QString&) -> TStep {
             m.Subfolders = false;
             return std::nullopt;
         })},
        {u"format"_s, u"text|csv|json"_s, u"output (default text)"_s, false,
         set([](TMailArguments& m, const QString& v) -> TStep {
             const auto format = ParseOutputFormat(v);
             // HTML is a format ParseOutputFormat knows, but mail output only takes text, CSV or
             // JSON.
             if (!format || *format == TOutputFormat::Html)
                 return Usage(u"--format takes text, csv or json."_s);
             m.Command.Format = *format;
             return std::nullopt;
         })},
        {u"keep"_s, u"oldest|newest"_s, u"which e-mail of each group is kept by --action (default oldest)"_s,
         false, set([](TMailArguments& m, const QString& v) -> TStep {
             if (v != u"oldest" && v != u"newest")
                 return Usage(u"--keep takes oldest or newest."_s);
             m.Command.KeepNewest = v == u"newest";
             return std::nullopt;
         })},
        {u"action"_s, u"trash|move:PATH"_s, u"move the others into the Trash folder or into PATH"_s, false,
         set([](TMailArguments& m, const QString& v) { return SetAction(m.Command, v); })},
        {u"apply"_s,
         {},
         u"act; without it the action is only listed"_s,
         false,
         set([](TMailArguments& m, const QString&) -> TStep {
             m.Command.Apply = true;
             return std::nullopt;
         })},
        {u"undo"_s,
         {},
         u"put the e-mails of the last e-mail action (of this program or its\n"
         "window) back into their folders, in the store named; nothing is scanned"_s,
         false,
         set([](TMailArguments& m, const QString&) -> TStep {
             m.Command.Undo = true;
             return std::nullopt;
         })},
        SettingsOption(),
    };
}

TCommandSyntax Syntax(TMailArguments* arguments) {
    // The same syntax serves help (null target) and parsing (a TMailArguments to fill).
    return {u"mail"_s,
            u"Usage: kestrix-cli mail --maildir DIR [options]\n"
            "       kestrix-cli mail --imap user@host[:port] [--tls|--starttls] [--password-file FILE] "
            "[options]\n"
            "Finds duplicate e-mails in Maildir folders or IMAP accounts (read-only unless --apply).\n\n"_s,
            MailOptions(arguments),
            false,
            {},
            {}};
}

// Without a password file the keyring entry the window stores for the account is used.
TStep ReadKeyringPasswords(std::vector<TImapAccount>& accounts) {
    // Accounts that got a password file are skipped; the first account without a keyring password
    // stops the loop with an error.
    for (TImapAccount& account : accounts) {
        if (!account.Password.isEmpty())
            continue;
        // The setting is built only to ask for the keyring key from the account's host, port,
        // STARTTLS flag and user.
        const TImapAccountSetting setting{
            account.Host, account.Port, account.Security == TImapSecurity::StartTls, account.User, {}};
        const TKeyringAnswer answer = ReadKeyringPassword(setting.KeyringKey());
        if (!answer.Password)
            return Bad(answer.Error.isEmpty()
                           ? u"The desktop keyring holds no password for %1; give one with --password-file "
                             "FILE."_s.arg(account.Name)
                           : u"%1\nGive the password of %2 with --password-file FILE."_s.arg(answer.Error,
                                                                                             account.Name));
        // The keyring answer is a string; it goes into the account as UTF-8 bytes, as a password
        // file's bytes would.
        account.Password = answer.Password->toUtf8();
    }
    return std::nullopt;
}

// The option byte: --options, else --fields, else the settings'; a set without a field to compare is
// replaced by the program's default, as in the settings.
TStep ReadScanOptions(TMailArguments& a, std::uint8_t fromSettings) {
    TMailCommand& cmd = a.Command;
    // --options and --fields both decide the whole byte, so both together are refused.
    if (a.OptionsByte && !a.Fields.isEmpty())
        return Usage(u"Give either --options or --fields, not both."_s);
    cmd.Options = a.OptionsByte ? TOlScanOptions(*a.OptionsByte) : fromSettings;
    if (!a.Fields.isEmpty()) {
        const auto options = OptionsFromFieldNames(a.Fields, a.Subfolders);
        if (!options)
            return Usage(u"--fields takes from, to, subject, received-date, body-size and body."_s);
        cmd.Options = *options;
    } else if (!a.Subfolders) {
        // Clears only the subfolder bit: 0x15 (bits 0, 2 and 4) becomes 0x14.
        cmd.Options &= TOlScanOptions(~OlOption(olSubfolders));
    }
    cmd.Options = OutlookOptionsOrDefault(cmd.Options);
    return std::nullopt;
}

TStep Complete(TMailArguments& a, const TKestrixSettings& settings) {
    TMailCommand& cmd = a.Command;
    // True when both are empty or both are given; exactly one kind of store is allowed.
    if (cmd.Roots.empty() == cmd.Accounts.empty())
        return Usage(
            u"Name Maildir folders (--maildir DIR) or IMAP accounts (--imap user@host), not both."_s);
    for (TImapAccount& account : cmd.Accounts)
        account.TimeoutSeconds = a.Timeout > 0 ? a.Timeout : settings.MailAccounts.ImapTimeoutSeconds;
    // Keyring passwords are read before the remaining option checks, so a later usage error is
    // reported only after the keyring was asked.
    if (auto error = ReadKeyringPasswords(cmd.Accounts))
        return error;
    if (auto error = ReadScanOptions(a, settings.OutlookOptions))
        return error;
    // --apply without --action has nothing to apply.
    if (cmd.Apply && cmd.Action.isEmpty())
        return Usage(u"--apply needs --action."_s);
    // --undo runs without a scan, so it takes no action.
    if (cmd.Undo && !cmd.Action.isEmpty())
        return Usage(u"Give either --undo or --action, not both."_s);
    return std::nullopt;
}

} // namespace

TCommandSyntax MailSyntax() {
    return Syntax(nullptr);
}

std::optional<TMailCommand> ParseMailCommand(const QStringList& arguments, int& exitCode) {
    TMailArguments parsed;
    // The setters fill parsed while ParseOptions walks the arguments; given tells which settings
    // to load.
    const auto given = ParseOptions(Syntax(&parsed), arguments, exitCode);
    if (!given)
        return std::nullopt;
    // Settings are loaded only after all options are read, so Complete, not the setters, applies
    // the settings' defaults.
    const auto settings = LoadCliSettings(SettingsChoiceOf(*given), exitCode);
    if (!settings)
        return std::nullopt;
    if (const auto error = Complete(parsed, *settings)) {
        PrintOptionError(u"mail"_s, *error);
        // The error's own exit code reaches the caller, telling usage errors from bad input.
        exitCode = error->ExitCode;
        return std::nullopt;
    }
    return parsed.Command;
}

} // namespace kestrix::cli
