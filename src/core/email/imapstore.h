#pragma once

#include "core/email/mailstore.h"

namespace kestrix::email {

enum class TImapSecurity { Tls, StartTls };

// An IMAP account. The password is never stored with the account settings; the caller fills it in
// from the keyring or a password file for the connection.
struct TImapAccount {
    QString Name; // the top folder's name in folder paths
    QString Host;
    int Port = 993;
    TImapSecurity Security = TImapSecurity::Tls;
    QString User;
    // Bytes as given: a password file's need not be UTF-8 and may hold a CR (sent as such).
    QByteArray Password;
    // SHA-256 fingerprint (hex, colons allowed) of a certificate the user accepted after seeing it;
    // empty: only certificates the system trusts for Host.
    QString AcceptedFingerprint;
    // How long any one wait for the server may last, LOGOUT included, before it is given up.
    int TimeoutSeconds = 30;
};

// IMAP folders of one or more accounts over TLS (certificates verified before the password is
// sent). Scans use EXAMINE and BODY.PEEK only, so nothing is marked read. A message's EntryID is
// "UIDVALIDITY/UID/mailbox"; ReceivedTime is INTERNALDATE, Size is RFC822.SIZE. Delete moves into
// the \Trash folder (else "Trash"); Move and Delete act on exactly one UID and never EXPUNGE
// anything else. Connects on first use; a lost connection raises TMailStoreError and calls the
// store's OnQuit.
std::unique_ptr<TMailStore> OpenImapStore(const std::vector<TImapAccount>& accounts);

} // namespace kestrix::email
