#pragma once

#include "core/email/imapstore.h"
#include "core/email/maildirstore.h"
#include "core/settings/mailaccounts.h"

#include <vector>

namespace kestrix::email {

// Everything the e-mail mode opens: local Maildir roots and IMAP accounts (passwords filled in).
struct TMailSources {
    std::vector<TMaildirRoot> Roots;
    std::vector<TImapAccount> Accounts;
    bool Empty() const { return Roots.empty() && Accounts.empty(); }
};

// ~/Maildir when it is a folder, then every listed root that is a folder (each root once; top
// folder names made unique with " (2)", " (3)" ...), then the IMAP accounts without passwords.
TMailSources MailSourcesFromSettings(const TMailAccountSettings& settings, const QString& homeMaildir);

TImapAccount ImapAccountFromSetting(const TImapAccountSetting& setting);

// Fills in each account's password from the desktop keyring. Returns "" when every account has
// one, else what is missing or why the keyring could not be asked.
QString FillPasswordsFromKeyring(std::vector<TImapAccount>& accounts,
                                 const std::vector<TImapAccountSetting>& settings);

// One namespace over the Maildir roots and the IMAP accounts: their top folders in that order; the
// default folders are those of the first store (the Maildir roots when there are any).
std::unique_ptr<TMailStore> OpenMailSources(const TMailSources& sources);

} // namespace kestrix::email

namespace kestrix::email {

// Logs in to the account and lists its folders; raises TMailStoreError (TCertificateError for a
// certificate that is neither trusted nor accepted) when that fails.
void CheckImapAccount(const TImapAccount& account);

} // namespace kestrix::email
