#include "core/email/imapstore.h"

#include "core/email/imapconnection.h"
#include "core/email/mimefields.h"
#include "core/email/mutf7.h"
#include "core/email/olrecords.h"
#include "core/email/readahead.h"
#include "core/platform/uniquefd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <thread>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// One account of a store: its connection, made on first use, and its mailbox list.
struct TAccountSession {
    TImapAccount Account;
    std::function<void()> OnLost;
    std::unique_ptr<TImapConnection> Connection;
    std::optional<std::vector<TImapMailbox>> Mailboxes;
    int LeftFlagged = 0;    // copied by an action and left marked \Deleted: the server has no UIDPLUS
    bool BodyNeeded = true; // else a scan fetches headers and structure only

    TImapConnection& Imap() {
        if (!Connection)
            Connection = std::make_unique<TImapConnection>(Account, OnLost);
        return *Connection;
    }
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

// A message larger than this is read a piece at a time into a temporary file and parsed from
// there, so that its attachments are never held in memory; smaller ones come many to a command.
constexpr std::uint32_t SpoolFrom = 4 * 1024 * 1024;

// An unnamed temporary file (never visible in the folder, gone with its descriptor).
TUniqueFd TemporaryFile() {
    const QByteArray dir = QFile::encodeName(QDir::tempPath());
    TUniqueFd fd(::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray name = dir + "/kestrix-mail-XXXXXX";
        fd.reset(::mkostemp(name.data(), O_CLOEXEC));
        if (fd.valid())
            ::unlink(name.constData());
    }
    if (!fd.valid())
        throw TMailItemError(u"Cannot make a temporary file for a large message in %1: %2"_s.arg(
            QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
    return fd;
}

class TImapItem : public TMailItem {
public:
    TImapItem(TSessionPtr session, QByteArray mailbox, std::uint32_t uidValidity, TImapMessageInfo info)
        : FSession(std::move(session)), FMailbox(std::move(mailbox)), FUidValidity(uidValidity), FInfo(info) {
    }
    bool IsMail() override { return Fields().Kind == TMessageKind::Mail; }
    QString NotMailReason() override { return Fields().NotMailReason; }
    // After a move: where the message went, or "" when the server did not say.
    QString EntryID() override {
        if (FInfo.Uid == 0)
            return {};
        return u"%1/%2/"_s.arg(FUidValidity).arg(FInfo.Uid) + QString::fromLatin1(FMailbox);
    }
    QString Location() override { return u"%1 UID %2"_s.arg(DecodeModifiedUtf7(FMailbox)).arg(FInfo.Uid); }
    QString SenderName() override { return Fields().SenderName; }
    QString To() override { return Fields().To; }
    QString Subject() override { return Fields().Subject; }
    double ReceivedTime() override { return ToOleDate(FInfo.InternalDate); }
    QString Body() override { return Fields().Body; }
    int Size() override { return int(std::min<std::uint32_t>(FInfo.Size, INT_MAX)); }
    QByteArray Source() override { return FSession->Imap().Body(FMailbox, FInfo.Uid); }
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
        if (!target || target->Session() != FSession || target->Mailbox().isEmpty())
            throw TMailStoreError(u"An e-mail can only be moved to a folder of its own account."_s);
        MoveTo(target->Mailbox());
    }

    std::uint32_t Uid() const { return FInfo.Uid; }
    bool Read() const { return FFields || !FError.isEmpty() || FKept; }
    // Fetched together with others: all but the largest messages.
    bool Batched() const { return !FSession->BodyNeeded || FInfo.Size <= SpoolFrom; }
    TImapPart Part() const { return FSession->BodyNeeded ? TImapPart::Whole : TImapPart::Header; }
    // What a fetch brought, kept for Decode (which may run on another thread).
    void Keep(const TImapFetched& fetched) {
        FRaw = QByteArray(fetched.Bytes.data(), fetched.Bytes.size());
        FMeeting = fetched.Meeting;
        FKept = true;
    }
    void Decode() noexcept {
        try {
            // The server sends no literal for a message expunged since the listing.
            if (FRaw.isEmpty() && FInfo.Size > 0)
                FError = u"The message %1 is gone from the server."_s.arg(Location());
            else
                FFields =
                    Part() == TImapPart::Whole ? DecodeMessage(FRaw) : DecodeMessageHeader(FRaw, FMeeting);
        } catch (const std::exception& e) {
            FError = u"Cannot read the message %1: %2"_s.arg(Location(), QString::fromStdString(e.what()));
        }
        FRaw = QByteArray();
        FKept = false;
    }

private:
    const TMimeFields& Fields() {
        if (!Read())
            Fetch();
        if (FKept)
            Decode();
        if (!FError.isEmpty())
            throw TMailItemError(FError);
        return *FFields;
    }
    // This message alone: one the batches left out, or one too large for them.
    void Fetch() {
        try {
            if (Batched()) {
                FSession->Imap().FetchEach(FMailbox, {FInfo.Uid}, Part(),
                                           [this](const TImapFetched& fetched) { Keep(fetched); });
                if (!FKept)
                    FError = u"The message %1 is gone from the server."_s.arg(Location());
                return;
            }
            const TUniqueFd spool = TemporaryFile();
            if (!FSession->Imap().SpoolMessage(FMailbox, FInfo.Uid, spool.get())) {
                FError = u"The message %1 is gone from the server."_s.arg(Location());
                return;
            }
            try {
                FFields = DecodeMessageFile(spool.get());
            } catch (const std::runtime_error& e) {
                FError =
                    u"Cannot read the message %1: %2"_s.arg(Location(), QString::fromStdString(e.what()));
            }
        } catch (const TMailItemError&) {
            throw;
        } catch (const TMailStoreError& e) {
            if (FSession->Imap().Lost())
                throw;
            throw TMailItemError(
                u"The server did not give the message %1: %2"_s.arg(Location(), e.Message()));
        }
    }
    void MoveTo(const QByteArray& target) {
        // Without UIDPLUS only an EXPUNGE of the whole folder would remove the message, taking
        // every other message marked deleted with it: the copy is made, the original stays marked.
        const TImapConnection::TMoved moved = FSession->Imap().MoveMessage(FMailbox, FInfo.Uid, target);
        if (!moved.Removed)
            ++FSession->LeftFlagged;
        FMailbox = target;
        FUidValidity = moved.UidValidity;
        // Left behind as well, the message is not one undo could take back alone.
        FInfo.Uid = moved.Removed ? moved.Uid : 0;
    }

    TSessionPtr FSession;
    QByteArray FMailbox;
    std::uint32_t FUidValidity;
    TImapMessageInfo FInfo;
    std::optional<TMimeFields> FFields;
    QString FError; // why the message could not be read
    QByteArray FRaw;
    bool FMeeting = false;
    bool FKept = false;
};

// A folder's messages, from the last to the first as a scan asks for them; each one asked for that
// has not come yet brings the next ones with it in one command.
class TImapItems : public TMailItems {
public:
    TImapItems(TSessionPtr session, QByteArray mailbox, std::uint32_t validity,
               std::vector<TImapMessageInfo> infos)
        : FSession(std::move(session)), FMailbox(std::move(mailbox)), FValidity(validity),
          FInfos(std::move(infos)) {}
    int Count() override { return int(FInfos.size()); }
    TMailItemPtr GetLast() override {
        FItems.clear();
        for (auto info = FInfos.rbegin(); info != FInfos.rend(); ++info)
            FItems.push_back(std::make_shared<TImapItem>(FSession, FMailbox, FValidity, *info));
        FTaken = 0;
        return GetPrevious();
    }
    TMailItemPtr GetPrevious() override {
        if (FTaken >= FItems.size())
            return nullptr;
        const std::size_t k = FTaken++;
        if (!FItems[k]->Read() && FItems[k]->Batched())
            FetchFrom(k);
        // The scan keeps what it needs; the collection lets the item go.
        return std::move(FItems[k]);
    }

private:
    static constexpr std::size_t MaxMessages = 1000;
    static constexpr std::uint64_t MaxBytes = 8 * 1024 * 1024;

    void FetchFrom(std::size_t first) {
        std::unordered_map<std::uint32_t, TImapItem*> wanted;
        std::vector<std::uint32_t> uids;
        std::uint64_t bytes = 0;
        const bool whole = FItems[first]->Part() == TImapPart::Whole;
        for (std::size_t k = first; k < FItems.size() && uids.size() < MaxMessages && bytes < MaxBytes; ++k) {
            TImapItem& item = *FItems[k];
            if (item.Read() || !item.Batched())
                continue;
            wanted.emplace(item.Uid(), &item);
            uids.push_back(item.Uid());
            bytes += whole ? FInfos[FInfos.size() - 1 - k].Size : 0;
        }
        std::vector<TImapItem*> got;
        try {
            FSession->Imap().FetchEach(FMailbox, uids, FItems[first]->Part(),
                                       [&](const TImapFetched& fetched) {
                                           const auto it = wanted.find(fetched.Uid);
                                           if (it == wanted.end() || it->second->Read())
                                               return;
                                           it->second->Keep(fetched);
                                           got.push_back(it->second);
                                       });
        } catch (const TMailStoreError&) {
            if (FSession->Imap().Lost())
                throw;
            // The server refused the batch (a message gone meanwhile): each is fetched on its own
            // and the one at fault reports itself.
            for (TImapItem* item : got)
                item->Decode();
            return;
        }
        // Decoding takes the cores while the connection waits for the next batch's turn.
        TReadAhead decode(
            got.size(), [&got](std::size_t k) { got[k]->Decode(); },
            std::max(1u, std::thread::hardware_concurrency()), got.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            decode.Wait(k);
    }

    TSessionPtr FSession;
    QByteArray FMailbox;
    std::uint32_t FValidity;
    std::vector<TImapMessageInfo> FInfos;
    std::vector<std::shared_ptr<TImapItem>> FItems; // last message first
    std::size_t FTaken = 0;
};

TMailFolderPtr TImapFolder::Parent() {
    if (FMailbox.isEmpty())
        return nullptr;
    const TImapMailbox* box = FSession->Find(FMailbox);
    const qsizetype cut = FMailbox.lastIndexOf(box ? box->Delimiter : '/');
    return std::make_shared<TImapFolder>(FSession, cut <= 0 ? QByteArray() : FMailbox.left(cut));
}

std::unique_ptr<TMailItems> TImapFolder::Items() {
    const TImapMailbox* box = FMailbox.isEmpty() ? nullptr : FSession->Find(FMailbox);
    std::vector<TImapMessageInfo> infos;
    std::uint32_t validity = 0;
    if (box && box->Selectable) {
        try {
            infos = FSession->Imap().Messages(FMailbox);
            validity = FSession->Imap().Examine(FMailbox);
        } catch (const TMailStoreError& e) {
            if (FSession->Imap().Lost())
                throw;
            throw TMailFolderError(e.Message());
        }
    }
    return std::make_unique<TImapItems>(FSession, FMailbox, validity, std::move(infos));
}

std::unique_ptr<TMailFolders> TImapFolder::Folders() {
    std::vector<TMailFolderPtr> children;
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
    void SetBodyNeeded(bool needed) override {
        for (const auto& s : FSessions)
            s->BodyNeeded = needed;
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
    TMailFolderPtr GetDefaultFolder(TDefaultFolder) override {
        if (FSessions.empty())
            return nullptr;
        const TSessionPtr& s = FSessions.front();
        for (const TImapMailbox& b : s->Boxes())
            if (b.Trash)
                return std::make_shared<TImapFolder>(s, b.Name);
        return s->Find("Trash") ? std::make_shared<TImapFolder>(s, "Trash") : nullptr;
    }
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
        const QStringList parts = entryID.split(u'/');
        if (!s || parts.size() < 3)
            return nullptr;
        bool ok1 = false, ok2 = false;
        const std::uint32_t validity = parts[0].toUInt(&ok1);
        const std::uint32_t uid = parts[1].toUInt(&ok2);
        const QByteArray mailbox = entryID.section(u'/', 2).toLatin1();
        if (!ok1 || !ok2 || !s->Find(mailbox))
            return nullptr;
        const std::optional<TImapMessageInfo> info = s->Imap().Find(mailbox, validity, uid);
        return info ? std::make_shared<TImapItem>(s, mailbox, validity, *info) : nullptr;
    }

private:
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
