#pragma once

#include "core/email/imapstore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <QByteArray>
#include <vector>

struct mailimap;
struct mailimap_set;

namespace kestrix::email {

struct TImapMailbox {
    QByteArray Name; // as the server names it (modified UTF-7)
    char Delimiter = '/';
    bool Selectable = true;
    bool Trash = false; // \Trash special use
};

struct TImapMessageInfo {
    std::uint32_t Uid = 0;
    std::uint32_t Size = 0;
    QDateTime InternalDate;
};

// What a fetch of many messages brings of each: the whole message, or its header and the
// server's view of its MIME structure.
enum class TImapPart { Whole, Header };
struct TImapFetched {
    std::uint32_t Uid = 0;
    QByteArrayView Bytes; // the message or its header; valid during the call it is handed to only
    bool Meeting = false; // Header: the structure shows a meeting request, not a letter
};

// One authenticated IMAP session. Every failure raises TMailStoreError with a message for the user.
class TImapConnection {
public:
    TImapConnection(const TImapAccount& account, std::function<void()> onLost);
    ~TImapConnection();
    TImapConnection(const TImapConnection&) = delete;
    TImapConnection& operator=(const TImapConnection&) = delete;

    // The connection is gone: what failed after this is no fault of a folder or a message.
    bool Lost() const { return FLost; }
    std::vector<TImapMailbox> List();
    // EXAMINE (read-only) the mailbox unless it is open already; returns UIDVALIDITY.
    std::uint32_t Examine(const QByteArray& mailbox);
    std::vector<TImapMessageInfo> Messages(const QByteArray& mailbox);
    // The whole message by UID, without setting \Seen; empty when the UID is gone.
    QByteArray Body(const QByteArray& mailbox, std::uint32_t uid);
    // One UID FETCH for all uids; each message the server answers is handed to each (a UID gone
    // since the listing is not answered).
    void FetchEach(const QByteArray& mailbox, const std::vector<std::uint32_t>& uids, TImapPart part,
                   const std::function<void(const TImapFetched&)>& each);
    // Writes the whole message into fd a piece at a time, so that no more than a piece is held;
    // false when the UID is gone.
    bool SpoolMessage(const QByteArray& mailbox, std::uint32_t uid, int fd);
    // The message with this UID when the mailbox still has that UIDVALIDITY and the UID.
    std::optional<TImapMessageInfo> Find(const QByteArray& mailbox, std::uint32_t uidValidity,
                                         std::uint32_t uid);
    // Moves exactly one message. Removed is false when the server has no MOVE or UIDPLUS and the
    // message was only copied and flagged \Deleted; Uid is its UID in the target when the server
    // said (UIDPLUS), else 0.
    struct TMoved {
        bool Removed = true;
        std::uint32_t UidValidity = 0;
        std::uint32_t Uid = 0;
    };
    TMoved MoveMessage(const QByteArray& mailbox, std::uint32_t uid, const QByteArray& target);

private:
    std::vector<TImapMessageInfo> Fetch(mailimap_set* set, bool byUid);
    void Check(int result, const char* what);
    void Select(const QByteArray& mailbox, bool readOnly);

    TImapAccount FAccount;
    std::function<void()> FOnLost;
    mailimap* FSession = nullptr;
    QByteArray FOpen;
    bool FOpenReadOnly = true;
    bool FLost = false;
};

// Verifies the server's certificate chain for host against the system's trust store, else
// against the accepted fingerprint; raises TMailStoreError naming the fingerprint when neither.
void VerifyServerCertificate(mailimap* session, const QString& host, const QString& acceptedFingerprint);

} // namespace kestrix::email
