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
    // The message with this UID when the mailbox still has that UIDVALIDITY and the UID.
    std::optional<TImapMessageInfo> Find(const QByteArray& mailbox, std::uint32_t uidValidity,
                                         std::uint32_t uid);
    // Moves exactly one message. Returns false when the server has no MOVE or UIDPLUS and the
    // message was only copied and flagged \Deleted.
    bool MoveMessage(const QByteArray& mailbox, std::uint32_t uid, const QByteArray& target);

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
