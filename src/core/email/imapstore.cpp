/*
 * Presents IMAP accounts as a mail store of folders and items. Each account has one shared session
 * that connects and lists its mailboxes on first use. Folders and items hold that session and
 * derive the hierarchy from mailbox names split at the server's delimiter. Items fetch and decode
 * their message only when a field is first read, then keep it. Folder IDs are mailbox names and
 * item IDs are "UIDVALIDITY/UID/mailbox", resolved back against the live session.
 */
#include "core/email/imapstore.h"

#include "core/email/imapconnection.h"
#include "core/email/mimefields.h"
#include "core/email/mutf7.h"
#include "core/email/olrecords.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// One account of a store: its connection, made on first use, and its mailbox list.
struct TAccountSession {
    TImapAccount Account;
    std::function<void()> OnLost;
    std::unique_ptr<TImapConnection> Connection;
    std::optional<std::vector<TImapMailbox>> Mailboxes;
    int LeftFlagged = 0; // copied by an action and left marked \Deleted: the server has no UIDPLUS

    // Connects on the first call; later calls reuse the same connection, whose lost-connection
    // callback is OnLost.
    TImapConnection& Imap() {
        if (!Connection)
            Connection = std::make_unique<TImapConnection>(Account, OnLost);
        return *Connection;
    }
    // Listed once and kept, so mailboxes created or removed on the server afterwards go unseen by
    // this session.
    const std::vector<TImapMailbox>& Boxes() {
        if (!Mailboxes)
            Mailboxes = Imap().List();
        return *Mailboxes;
    }
    QString StoreID() const { return u"imap://%1@%2:%3"_s.arg(Account.User, Account.Host).arg(Account.Port); }
    const TImapMailbox* Find(const QByteArray& name) {
        for (const TImapMailbox& b : Boxes())
            if (b.Name == name)
                return &b;
        return nullptr;
    }
};
using TSessionPtr = std::shared_ptr<TAccountSession>;

class TImapFolder : public TMailFolder {
public:
    // An empty mailbox name is the account's top folder.
    TImapFolder(TSessionPtr session, QByteArray mailbox)
        : FSession(std::move(session)), FMailbox(std::move(mailbox)) {}
    // Takes the segment after the last delimiter of the mailbox's own, then decodes it:
    // "INBOX/Sent" gives "Sent". With no delimiter, lastIndexOf gives -1 and the whole name is
    // used. An unlisted mailbox falls back to '/'.
    QString Name() override {
        if (FMailbox.isEmpty())
            return FSession->Account.Name;
        const TImapMailbox* box = FSession->Find(FMailbox);
        const char delimiter = box ? box->Delimiter : '/';
        return DecodeModifiedUtf7(FMailbox.mid(FMailbox.lastIndexOf(delimiter) + 1));
    }
    TMailFolderPtr Parent() override;
    QString EntryID() override { return QString::fromLatin1(FMailbox); }
    QString StoreID() override { return FSession->StoreID(); }
    std::unique_ptr<TMailItems> Items() override;
    std::unique_ptr<TMailFolders> Folders() override;
    const QByteArray& Mailbox() const { return FMailbox; }
    const TSessionPtr& Session() const { return FSession; }

private:
    TSessionPtr FSession;
    QByteArray FMailbox;
};

class TImapItem : public TMailItem {
public:
    TImapItem(TSessionPtr session, QByteArray mailbox, std::uint32_t uidValidity, TImapMessageInfo info)
        : FSession(std::move(session)), FMailbox(std::move(mailbox)), FUidValidity(uidValidity), FInfo(info) {
    }
    bool IsMail() override { return Fields().Kind == TMessageKind::Mail; }
    QString NotMailReason() override { return Fields().NotMailReason; }
    // The mailbox comes last so GetItemFromID can split off the two numbers and keep the rest
    // whole, even when the name contains '/'.
    QString EntryID() override {
        return u"%1/%2/"_s.arg(FUidValidity).arg(FInfo.Uid) + QString::fromLatin1(FMailbox);
    }
    QString Location() override { return u"%1 UID %2"_s.arg(DecodeModifiedUtf7(FMailbox)).arg(FInfo.Uid); }
    QString SenderName() override { return Fields().SenderName; }
    QString To() override { return Fields().To; }
    QString Subject() override { return Fields().Subject; }
    double ReceivedTime() override { return ToOleDate(FInfo.InternalDate); }
    QString Body() override { return Fields().Body; }
    // Clamped so sizes above INT_MAX do not wrap to negative.
    int Size() override { return int(std::min<std::uint32_t>(FInfo.Size, INT_MAX)); }
    QByteArray Source() override { return FSession->Imap().Body(FMailbox, FInfo.Uid); }
    // Prefers a mailbox flagged \Trash, the last listed one if several are, and then one named
    // exactly "Trash".
    void Delete() override {
        const TImapMailbox* trash = nullptr;
        for (const TImapMailbox& b : FSession->Boxes())
            if (b.Trash)
                trash = &b;
        if (!trash)
            trash = FSession->Find("Trash");
        if (!trash)
            throw TMailStoreError(u"The account %1 has no Trash folder."_s.arg(FSession->Account.Name));
        MoveTo(trash->Name);
    }
    void Move(TMailFolder& destination) override {
        auto* target = dynamic_cast<TImapFolder*>(&destination);
        // The session pointer must be the same object, so moves across accounts are refused, as
        // are moves to an account's top folder, which is no mailbox.
        if (!target || target->Session() != FSession || target->Mailbox().isEmpty())
            throw TMailStoreError(u"An e-mail can only be moved to a folder of its own account."_s);
        MoveTo(target->Mailbox());
    }

private:
    // The decoded fields are kept after the first success. A failed fetch or decode leaves FFields
    // empty, so the next call tries again. A store error propagates unchanged only when the
    // connection is lost; otherwise it becomes an item error, so only this message fails.
    const TMimeFields& Fields() {
        if (FFields)
            return *FFields;
        QByteArray message;
        try {
            message = FSession->Imap().Body(FMailbox, FInfo.Uid);
        } catch (const TMailStoreError& e) {
            if (FSession->Imap().Lost())
                throw;
            throw TMailItemError(
                u"The server did not give the message %1: %2"_s.arg(Location(), e.Message()));
        }
        // The server sends no literal for a message expunged since the listing.
        if (message.isEmpty() && FInfo.Size > 0)
            throw TMailItemError(u"The message %1 is gone from the server."_s.arg(Location()));
        try {
            FFields = DecodeMessage(message);
        } catch (const TMailStoreError&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw TMailItemError(
                u"Cannot read the message %1: %2"_s.arg(Location(), QString::fromStdString(e.what())));
        }
        return *FFields;
    }
    void MoveTo(const QByteArray& target) {
        // Without UIDPLUS only an EXPUNGE of the whole folder would remove the message, taking
        // every other message marked deleted with it: the copy is made, the original stays marked.
        if (!FSession->Imap().MoveMessage(FMailbox, FInfo.Uid, target))
            ++FSession->LeftFlagged;
    }

    TSessionPtr FSession;
    QByteArray FMailbox;
    std::uint32_t FUidValidity;
    TImapMessageInfo FInfo;
    std::optional<TMimeFields> FFields;
};

TMailFolderPtr TImapFolder::Parent() {
    if (FMailbox.isEmpty())
        return nullptr;
    const TImapMailbox* box = FSession->Find(FMailbox);
    const qsizetype cut = FMailbox.lastIndexOf(box ? box->Delimiter : '/');
    // "A/B/C" gives "A/B". A name with no delimiter, or one that starts with it (cut 0), has the
    // account's top folder as parent.
    return std::make_shared<TImapFolder>(FSession, cut <= 0 ? QByteArray() : FMailbox.left(cut));
}

std::unique_ptr<TMailItems> TImapFolder::Items() {
    std::vector<TMailItemPtr> items;
    const TImapMailbox* box = FMailbox.isEmpty() ? nullptr : FSession->Find(FMailbox);
    // The top folder, mailboxes not selectable and names missing from the list all yield an empty
    // item list.
    if (box && box->Selectable) {
        try {
            const std::vector<TImapMessageInfo> infos = FSession->Imap().Messages(FMailbox);
            // The UIDVALIDITY is read with the listing and stored in each item, so its EntryID can
            // later be checked against the server.
            const std::uint32_t validity = FSession->Imap().Examine(FMailbox);
            for (const TImapMessageInfo& info : infos)
                items.push_back(std::make_shared<TImapItem>(FSession, FMailbox, validity, info));
        } catch (const TMailStoreError& e) {
            if (FSession->Imap().Lost())
                throw;
            throw TMailFolderError(e.Message());
        }
    }
    return std::make_unique<TVectorCollection<TMailItem>>(std::move(items));
}

std::unique_ptr<TMailFolders> TImapFolder::Folders() {
    std::vector<TMailFolderPtr> children;
    // Each mailbox's parent follows the same rule as Parent(), so the top folder, whose FMailbox
    // is empty, collects every mailbox without a delimiter.
    for (const TImapMailbox& b : FSession->Boxes()) {
        const qsizetype cut = b.Name.lastIndexOf(b.Delimiter);
        const QByteArray parent = cut <= 0 ? QByteArray() : b.Name.left(cut);
        if (parent == FMailbox)
            children.push_back(std::make_shared<TImapFolder>(FSession, b.Name));
    }
    return std::make_unique<TVectorCollection<TMailFolder>>(std::move(children));
}

class TImapStore : public TMailStore {
public:
    explicit TImapStore(const std::vector<TImapAccount>& accounts) {
        for (const TImapAccount& a : accounts) {
            auto session = std::make_shared<TAccountSession>();
            session->Account = a;
            // Each session's callback captures this store, so the store must outlive every
            // connection its sessions open.
            session->OnLost = [this] {
                Quit();
            };
            FSessions.push_back(std::move(session));
        }
    }
    std::unique_ptr<TMailFolders> Folders() override {
        std::vector<TMailFolderPtr> tops;
        for (const auto& s : FSessions)
            tops.push_back(std::make_shared<TImapFolder>(s, QByteArray()));
        return std::make_unique<TVectorCollection<TMailFolder>>(std::move(tops));
    }
    QString ActionNote() override {
        QStringList notes;
        for (const auto& s : FSessions)
            if (s->LeftFlagged > 0)
                notes << u"The server %1 has no UIDPLUS: %2 e-mail(s) were copied to their target and are "
                         "left in their folder marked deleted (\\Deleted); your mail program removes "
                         "them when it expunges the folder."_s.arg(s->Account.Host)
                             .arg(s->LeftFlagged);
        return notes.join(u'\n');
    }
    // The requested kind is ignored: the answer is the first account's trash. It is found as in
    // TImapItem::Delete, except that here the first \Trash mailbox wins.
    TMailFolderPtr GetDefaultFolder(TDefaultFolder) override {
        if (FSessions.empty())
            return nullptr;
        const TSessionPtr& s = FSessions.front();
        for (const TImapMailbox& b : s->Boxes())
            if (b.Trash)
                return std::make_shared<TImapFolder>(s, b.Name);
        return s->Find("Trash") ? std::make_shared<TImapFolder>(s, "Trash") : nullptr;
    }
    // Folder IDs are mailbox bytes as Latin-1, so EntryID and toLatin1 round-trip byte for byte.
    // An empty ID is the top folder; any other must be in the list.
    TMailFolderPtr GetFolderFromID(const QString& entryID, const QString& storeID) override {
        const TSessionPtr s = Find(storeID);
        if (!s)
            return nullptr;
        const QByteArray name = entryID.toLatin1();
        if (name.isEmpty() || s->Find(name))
            return std::make_shared<TImapFolder>(s, name);
        return nullptr;
    }
    TMailItemPtr GetItemFromID(const QString& entryID, const QString& storeID) override {
        const TSessionPtr s = Find(storeID);
        // "41/7/A/B" splits into four parts: validity 41, UID 7, and section from index 2 keeps
        // "A/B" whole.
        const QStringList parts = entryID.split(u'/');
        if (!s || parts.size() < 3)
            return nullptr;
        bool ok1 = false, ok2 = false;
        const std::uint32_t validity = parts[0].toUInt(&ok1);
        const std::uint32_t uid = parts[1].toUInt(&ok2);
        const QByteArray mailbox = entryID.section(u'/', 2).toLatin1();
        if (!ok1 || !ok2 || !s->Find(mailbox))
            return nullptr;
        // Asks the server, so an ID whose UIDVALIDITY changed or whose UID was expunged resolves
        // to null instead of a stale message.
        const std::optional<TImapMessageInfo> info = s->Imap().Find(mailbox, validity, uid);
        return info ? std::make_shared<TImapItem>(s, mailbox, validity, *info) : nullptr;
    }

private:
    // A linear match on the StoreID string; with two accounts of the same user, host and port, the
    // first one matches.
    TSessionPtr Find(const QString& storeID) const {
        for (const auto& s : FSessions)
            if (s->StoreID() == storeID)
                return s;
        return nullptr;
    }
    std::vector<TSessionPtr> FSessions;
};

} // namespace

std::unique_ptr<TMailStore> OpenImapStore(const std::vector<TImapAccount>& accounts) {
    return std::make_unique<TImapStore>(accounts);
}

} // namespace kestrix::email
