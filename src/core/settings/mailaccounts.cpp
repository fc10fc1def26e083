/*
 * Reads and writes the [EmailAccounts] section: the Maildir roots as one folder list value, the
 * IMAP timeout, and a numbered run of IMAP accounts whose keys Key builds. WriteMailAccounts reads
 * the old ImapCount before it replaces it, so that it can blank the keys of accounts that are no
 * longer listed.
 */
#include "core/settings/mailaccounts.h"

#include "core/base/folderlistvalue.h"
#include "core/base/inifile.h"

#include <algorithm>
#include <optional>
#include <QStringList>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"EmailAccounts"_s;

// Builds the key of one field of one account: Key(2, u"Host") gives "Imap2Host". Account numbers
// start at 1.
QString Key(int n, const char16_t* field) {
    return u"Imap"_s + QString::number(n) + QString::fromUtf16(field);
}

} // namespace

TMailAccountSettings ReadMailAccounts(const TIniFile& ini, QStringList* notes) {
    TMailAccountSettings accounts;
    accounts.MaildirRoots = DecodeFolderListValue(ini.ReadString(Section, u"MaildirRoots"_s, QString()));
    // An absent ImapTimeout keeps the default without a note. Only a value that is present but
    // unusable, such as "0" or "abc", adds a note.
    if (const std::optional<QString> text = ini.Value(Section, u"ImapTimeout"_s)) {
        bool ok = false;
        const int seconds = text->trimmed().toInt(&ok);
        if (ok && seconds >= 1 && seconds <= TMailAccountSettings::MaxImapTimeoutSeconds)
            accounts.ImapTimeoutSeconds = seconds;
        else if (notes)
            notes->append(u"The setting ImapTimeout in [%1] is not a number of seconds from 1 to 3600 "
                          "(\"%2\"); %3 seconds are used."_s.arg(Section, *text)
                              .arg(TMailAccountSettings::DefaultImapTimeoutSeconds));
    }
    // The count is read from the file: a bound keeps a damaged value from driving the loop.
    const int count = std::clamp(ini.ReadInteger(Section, u"ImapCount"_s, 0), 0, 1000);
    for (int n = 1; n <= count; ++n) {
        TImapAccountSetting a;
        a.Host = ini.ReadString(Section, Key(n, u"Host"), QString()).trimmed();
        a.Port = ini.ReadInteger(Section, Key(n, u"Port"), 993);
        // Any Security value other than "starttls" in any letter case means TLS from the first
        // byte. This includes a missing or misspelt value.
        a.StartTls = ini.ReadString(Section, Key(n, u"Security"), u"tls"_s)
                         .compare(u"starttls"_s, Qt::CaseInsensitive) == 0;
        a.User = ini.ReadString(Section, Key(n, u"User"), QString());
        a.AcceptedFingerprint = ini.ReadString(Section, Key(n, u"Fingerprint"), QString());
        // An account without a host or user, or with a port outside 1..65535, is dropped without a
        // note. If the list is written back, the remaining accounts are numbered from 1 with no
        // gap.
        if (!a.Host.isEmpty() && !a.User.isEmpty() && a.Port > 0 && a.Port <= 65535)
            accounts.ImapAccounts.push_back(a);
    }
    return accounts;
}

void WriteMailAccounts(TIniFile& ini, const TMailAccountSettings& accounts) {
    ini.WriteString(Section, u"MaildirRoots"_s, EncodeFolderListValue(accounts.MaildirRoots));
    ini.WriteInteger(Section, u"ImapTimeout"_s, accounts.ImapTimeoutSeconds);
    // Reads the count still in the file before it is overwritten, to know which old account slots
    // need blanking. For example, 3 old accounts and 1 new one empty the keys of accounts 2 and 3.
    const int old = ini.ReadInteger(Section, u"ImapCount"_s, 0);
    ini.WriteInteger(Section, u"ImapCount"_s, int(accounts.ImapAccounts.size()));
    int n = 0;
    for (const TImapAccountSetting& a : accounts.ImapAccounts) {
        ++n;
        ini.WriteString(Section, Key(n, u"Host"), a.Host);
        ini.WriteInteger(Section, Key(n, u"Port"), a.Port);
        ini.WriteString(Section, Key(n, u"Security"), a.StartTls ? u"starttls"_s : u"tls"_s);
        ini.WriteString(Section, Key(n, u"User"), a.User);
        ini.WriteString(Section, Key(n, u"Fingerprint"), a.AcceptedFingerprint);
    }
    // Keys of accounts removed since the file was read are emptied, so none comes back.
    for (int k = n + 1; k <= std::min(old, 1000); ++k)
        for (const char16_t* field : {u"Host", u"Port", u"Security", u"User", u"Fingerprint"})
            ini.WriteString(Section, Key(k, field), QString());
}

} // namespace kestrix
