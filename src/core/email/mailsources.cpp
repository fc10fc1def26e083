/*
 * Turns the mail account settings into the stores the e-mail mode opens. MailSourcesFromSettings
 * picks the Maildir roots and IMAP accounts, FillPasswordsFromKeyring completes the accounts'
 * passwords, and OpenMailSources opens one Maildir store for all roots and one IMAP store for all
 * accounts, joining them behind TJoinedStore when there is not exactly one. CheckImapAccount opens
 * a store for a single account only to see that it logs in and lists its folders.
 */
#include "core/email/mailsources.h"

#include "core/email/keyring.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix::email {

using namespace Qt::StringLiterals;

namespace {

// Asks each store in turn; the identifiers of the back ends never look alike (a path, an imap:// URL).
class TJoinedStore : public TMailStore {
public:
    // Each inner store's quit becomes this store's Quit, so a handler set on the joined store
    // hears any back end go away.
    explicit TJoinedStore(std::vector<std::unique_ptr<TMailStore>> stores) : FStores(std::move(stores)) {
        for (auto& s : FStores)
            s->SetOnQuit([this] { Quit(); });
    }
    std::unique_ptr<TMailFolders> Folders() override {
        std::vector<TMailFolderPtr> all;
        for (auto& s : FStores) {
            std::vector<TMailFolderPtr> own;
            auto tops = s->Folders();
            // Collections walk from last to first; inserting each at the front restores each
            // store's order, and the stores follow one another, so Maildir tops A, B and an IMAP
            // top C give A, B, C.
            for (TMailFolderPtr f = tops->GetLast(); f; f = tops->GetPrevious())
                own.insert(own.begin(), f);
            all.insert(all.end(), own.begin(), own.end());
        }
        return std::make_unique<TVectorCollection<TMailFolder>>(std::move(all));
    }
    TMailFolderPtr GetDefaultFolder(TDefaultFolder folder) override {
        // With no stores there is no default folder.
        return FStores.empty() ? nullptr : FStores.front()->GetDefaultFolder(folder);
    }
    TMailFolderPtr GetFolderFromID(const QString& entryID, const QString& storeID) override {
        // The first store that knows the identifier wins, which relies on the back ends'
        // identifiers never looking alike.
        for (auto& s : FStores)
            if (TMailFolderPtr f = s->GetFolderFromID(entryID, storeID))
                return f;
        return nullptr;
    }
    TMailItemPtr GetItemFromID(const QString& entryID, const QString& storeID) override {
        for (auto& s : FStores)
            if (TMailItemPtr i = s->GetItemFromID(entryID, storeID))
                return i;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TMailStore>> FStores;
};

} // namespace

TImapAccount ImapAccountFromSetting(const TImapAccountSetting& setting) {
    TImapAccount a;
    a.Name = setting.Name();
    a.Host = setting.Host;
    a.Port = setting.Port;
    a.Security = setting.StartTls ? TImapSecurity::StartTls : TImapSecurity::Tls;
    a.User = setting.User;
    a.AcceptedFingerprint = setting.AcceptedFingerprint;
    return a;
}

TMailSources MailSourcesFromSettings(const TMailAccountSettings& settings, const QString& homeMaildir) {
    TMailSources sources;
    QStringList seen;
    QStringList names;
    // Skips empty paths and paths that are not folders. The cleaned absolute path makes "/x/Mail/"
    // and "/x/Mail" one root. Names clash case-insensitively: a second "Mail" becomes "Mail (2)",
    // a third "Mail (3)". A root with no file name, such as "/", is named "Maildir".
    const auto add = [&](const QString& path, QString name) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isDir())
            return;
        const QString clean = QDir::cleanPath(info.absoluteFilePath());
        if (seen.contains(clean))
            return;
        seen << clean;
        if (name.isEmpty())
            name = u"Maildir"_s;
        QString unique = name;
        for (int n = 2; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = u"%1 (%2)"_s.arg(name).arg(n);
        names << unique;
        sources.Roots.push_back({unique, clean});
    };
    // Added first, so the home Maildir keeps the plain name "Maildir" and is not listed again when
    // the settings name it too.
    add(homeMaildir, u"Maildir"_s);
    for (const QString& root : settings.MaildirRoots)
        add(root, QFileInfo(QDir::cleanPath(root)).fileName());
    for (const TImapAccountSetting& a : settings.ImapAccounts)
        sources.Accounts.push_back(ImapAccountFromSetting(a));
    return sources;
}

QString FillPasswordsFromKeyring(std::vector<TImapAccount>& accounts,
                                 const std::vector<TImapAccountSetting>& settings) {
    // Accounts and settings are paired by index; accounts that already have a password are
    // skipped.
    for (std::size_t i = 0; i < accounts.size() && i < settings.size(); ++i) {
        if (!accounts[i].Password.isEmpty())
            continue;
        const TKeyringAnswer answer = ReadKeyringPassword(settings[i].KeyringKey());
        // Stops at the first failure and returns its message; passwords filled before it stay
        // filled.
        if (!answer.Error.isEmpty())
            return answer.Error;
        if (!answer.Password)
            return u"The desktop keyring holds no password for %1."_s.arg(settings[i].Name());
        accounts[i].Password = answer.Password->toUtf8();
    }
    return {};
}

std::unique_ptr<TMailStore> OpenMailSources(const TMailSources& sources) {
    std::vector<std::unique_ptr<TMailStore>> stores;
    if (!sources.Roots.empty())
        stores.push_back(OpenMaildirStore(sources.Roots));
    if (!sources.Accounts.empty())
        stores.push_back(OpenImapStore(sources.Accounts));
    // A single store is returned as it is; none or two are wrapped, and with none the joined store
    // has no folders.
    if (stores.size() == 1)
        return std::move(stores.front());
    return std::make_unique<TJoinedStore>(std::move(stores));
}

} // namespace kestrix::email

namespace kestrix::email {

void CheckImapAccount(const TImapAccount& account) {
    std::unique_ptr<TMailStore> store = OpenImapStore({account});
    auto tops = store->Folders();
    // Counting each top folder's subfolders forces the server to list them; the count is
    // discarded, and any failure propagates as its exception.
    for (TMailFolderPtr top = tops->GetLast(); top; top = tops->GetPrevious())
        top->Folders()->Count();
}

} // namespace kestrix::email
