// IMAP through libetpan. Scans only ever EXAMINE a mailbox and fetch BODY.PEEK[], so the server
// sets no flag; actions SELECT the mailbox and touch exactly one UID at a time.
#include "core/email/imapconnection.h"

#include "core/email/imaplogin.h"

#include <csignal>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <libetpan/libetpan.h>
#include <mutex>
#include <netdb.h>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// Releases a libetpan object through its own free function when the owning pointer goes away.
template <class T, void (*Free)(T*)> struct TFree {
    void operator()(T* p) const {
        if (p)
            Free(p);
    }
};
using TFetchList = std::unique_ptr<clist, TFree<clist, mailimap_fetch_list_free>>;
using TListResult = std::unique_ptr<clist, TFree<clist, mailimap_list_result_free>>;
using TSet = std::unique_ptr<mailimap_set, TFree<mailimap_set, mailimap_set_free>>;
using TFetchType = std::unique_ptr<mailimap_fetch_type, TFree<mailimap_fetch_type, mailimap_fetch_type_free>>;

// A null list walks nothing.
template <class F> void ForEach(clist* list, F&& f) {
    if (!list)
        return;
    for (clistiter* it = clist_begin(list); it; it = clist_next(it))
        f(clist_content(it));
}

// Passes each static attribute of one fetched message to f. Dynamic attributes such as flags are
// skipped.
template <class F> void ForEachStatic(mailimap_msg_att* att, F&& f) {
    ForEach(att->att_list, [&](void* p) {
        auto* item = static_cast<mailimap_msg_att_item*>(p);
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC && item->att_data.att_static)
            f(*item->att_data.att_static);
    });
}

// A missing date gives a default-constructed, invalid QDateTime.
QDateTime ToDateTime(const mailimap_date_time* d) {
    if (!d)
        return {};
    const int zone = d->dt_zone; // e.g. +0130 as 130
    // Hours and minutes keep the zone's sign: -130 gives -1 * 3600 + -30 * 60 = -5400 seconds.
    const int offset = (zone / 100) * 3600 + (zone % 100) * 60;
    return QDateTime(QDate(d->dt_year, d->dt_month, d->dt_day), QTime(d->dt_hour, d->dt_min, d->dt_sec),
                     QTimeZone(offset));
}

// Colon-separated uppercase pairs: bytes 0x0A and 0xFF give "0A:FF". NormalisedFingerprint strips
// this form again for comparison.
QString Hex(const unsigned char* bytes, std::size_t n) {
    QStringList parts;
    for (std::size_t i = 0; i < n; ++i)
        parts << u"%1"_s.arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(u':');
}

// libetpan writes to its socket with write(): a server that went away would end the whole program
// with SIGPIPE instead of giving an error to show. Left alone when the program set its own handler.
void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // With no new action given, sigaction only reads the current handler, so the check itself
        // changes nothing.
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

// What a libetpan result means, in the user's words.
QString ImapErrorText(int code, const QString& host, const char* what) {
    // The what text names the step, both for protocol errors and for codes that have no sentence
    // of their own.
    switch (code) {
    case MAILIMAP_ERROR_CONNECTION_REFUSED:
        return u"The server %1 refused the connection."_s.arg(host);
    case MAILIMAP_ERROR_SSL:
        return u"The TLS handshake with %1 failed: a port that expects plain text first needs STARTTLS "
               "(usually 143), a port that speaks TLS at once needs TLS (usually 993)."_s.arg(host);
    case MAILIMAP_ERROR_STARTTLS:
        return u"The server %1 does not offer STARTTLS; use its TLS port (usually 993)."_s.arg(host);
    case MAILIMAP_ERROR_LOGIN:
        return u"The server %1 refused the login."_s.arg(host);
    case MAILIMAP_ERROR_PARSE:
    case MAILIMAP_ERROR_PROTOCOL:
        return u"The server %1 gave an answer that is not IMAP (during %2)."_s.arg(host,
                                                                                   QString::fromLatin1(what));
    case MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION:
        return u"The server %1 does not accept connections now."_s.arg(host);
    case MAILIMAP_ERROR_MEMORY:
        return u"Out of memory while talking to %1."_s.arg(host);
    case MAILIMAP_ERROR_EXAMINE:
    case MAILIMAP_ERROR_SELECT:
        return u"The server %1 refused to open the folder."_s.arg(host);
    case MAILIMAP_ERROR_FETCH:
    case MAILIMAP_ERROR_UID_FETCH:
        return u"The server %1 refused to send a message."_s.arg(host);
    case MAILIMAP_ERROR_UID_MOVE:
    case MAILIMAP_ERROR_MOVE:
        return u"The server %1 refused to move the message."_s.arg(host);
    case MAILIMAP_ERROR_UID_COPY:
    case MAILIMAP_ERROR_COPY:
        return u"The server %1 refused to copy the message."_s.arg(host);
    case MAILIMAP_ERROR_STORE:
    case MAILIMAP_ERROR_UID_STORE:
        return u"The server %1 refused to mark the message deleted."_s.arg(host);
    case MAILIMAP_ERROR_LIST:
        return u"The server %1 refused to list its folders."_s.arg(host);
    default:
        return u"The server %1 refused %2."_s.arg(host, QString::fromLatin1(what));
    }
}

// A name that does not resolve is said as such; libetpan reports it as a refused connection.
void CheckHostName(const QString& host) {
    // Only the result code matters; any addresses found are freed at once.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    // These two codes mean the name has no address. Any other failure keeps the resolver's own
    // text.
    if (r == EAI_NONAME || r == EAI_NODATA)
        throw TMailStoreError(u"The server name %1 was not found."_s.arg(host));
    if (r != 0)
        throw TMailStoreError(u"The server name %1 cannot be looked up: %2"_s.arg(
            host, QString::fromLocal8Bit(::gai_strerror(r))));
}

// Makes "ab:cd ef" and "ABCDEF" equal, so a fingerprint matches whether it was entered with or
// without separators.
QString NormalisedFingerprint(const QString& text) {
    return text.toUpper().remove(u':').remove(u' ');
}

} // namespace

// Throws unless the chain the server sent verifies against the system's trusted roots for host, or
// its first certificate's SHA-256 fingerprint matches acceptedFingerprint. The thrown
// TCertificateError carries host and fingerprint, so they can be shown and accepted in the
// account's settings.
void VerifyServerCertificate(mailimap* session, const QString& host, const QString& acceptedFingerprint) {
    carray* chain = mailstream_get_certificate_chain(session->imap_stream);
    // An empty chain is freed before throwing; a null one needs nothing.
    if (!chain || carray_count(chain) == 0) {
        if (chain)
            mailstream_certificate_chain_free(chain);
        throw TMailStoreError(u"The server %1 sent no certificate."_s.arg(host));
    }
    std::vector<gnutls_x509_crt_t> certs;
    for (unsigned i = 0; i < carray_count(chain); ++i) {
        auto* der = static_cast<MMAPString*>(carray_get(chain, i));
        gnutls_x509_crt_t crt = nullptr;
        gnutls_x509_crt_init(&crt);
        const gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der->str), unsigned(der->len)};
        // Import stops at the first certificate that does not parse, so only the part of the chain
        // before it is verified. The certificate that failed is released here because it never
        // reaches certs.
        if (gnutls_x509_crt_import(crt, &datum, GNUTLS_X509_FMT_DER) != 0) {
            gnutls_x509_crt_deinit(crt);
            break;
        }
        certs.push_back(crt);
    }
    mailstream_certificate_chain_free(chain);
    // Starts as invalid, so a chain of which nothing imported never counts as verified.
    unsigned status = GNUTLS_CERT_INVALID;
    QString fingerprint;
    if (!certs.empty()) {
        gnutls_x509_trust_list_t trust = nullptr;
        gnutls_x509_trust_list_init(&trust, 0);
        gnutls_x509_trust_list_add_system_trust(trust, 0, 0);
        const QByteArray hostName = host.toUtf8();
        // The host name takes part in verification, so a certificate issued for another name
        // fails.
        gnutls_typed_vdata_st data{GNUTLS_DT_DNS_HOSTNAME,
                                   reinterpret_cast<unsigned char*>(const_cast<char*>(hostName.constData())),
                                   0};
        // A failing call, not only a failing chain, leaves status invalid.
        if (gnutls_x509_trust_list_verify_crt2(trust, certs.data(), unsigned(certs.size()), &data, 1, 0,
                                               &status, nullptr) != 0)
            status = GNUTLS_CERT_INVALID;
        gnutls_x509_trust_list_deinit(trust, 1);
        unsigned char digest[32];
        std::size_t size = sizeof digest;
        // Only the first certificate, the one the server presents as its own, is fingerprinted. A
        // failure here leaves the fingerprint empty, and the error then says "unknown".
        if (gnutls_x509_crt_get_fingerprint(certs.front(), GNUTLS_DIG_SHA256, digest, &size) == 0)
            fingerprint = Hex(digest, size);
    }
    for (gnutls_x509_crt_t c : certs)
        gnutls_x509_crt_deinit(c);
    // A zero status means the chain verified with no problem flags set.
    if (status == 0)
        return;
    // An empty accepted fingerprint never matches, so without one a certificate that failed
    // verification always throws.
    if (!fingerprint.isEmpty() && !acceptedFingerprint.isEmpty() &&
        NormalisedFingerprint(fingerprint) == NormalisedFingerprint(acceptedFingerprint))
        return;
    throw TCertificateError(
        u"The certificate of %1 is not trusted (SHA-256 fingerprint %2). Accept it in the "
        "account's settings only if it is the one your mail provider names."_s.arg(
            host, fingerprint.isEmpty() ? u"unknown"_s : fingerprint),
        host, fingerprint);
}

// Resolves the name, connects, upgrades with STARTTLS when that is set, checks the certificate and
// logs in, in that order. On any failure the session is freed and the error is rethrown, because
// no destructor runs for a constructor that throws.
TImapConnection::TImapConnection(const TImapAccount& account, std::function<void()> onLost)
    : FAccount(account), FOnLost(std::move(onLost)) {
    IgnoreBrokenPipes();
    FSession = mailimap_new(0, nullptr);
    if (!FSession)
        throw TMailStoreError(u"Out of memory."_s);
    // At least one second, whatever the account holds.
    mailimap_set_timeout(FSession, std::max(1, account.TimeoutSeconds));
    const QByteArray host = account.Host.toUtf8();
    const auto port = std::uint16_t(account.Port);
    // The session already exists here, so it is freed before the lookup error is rethrown.
    try {
        CheckHostName(account.Host);
    } catch (...) {
        mailimap_free(FSession);
        FSession = nullptr;
        throw;
    }
    int r = account.Security == TImapSecurity::Tls
                ? mailimap_ssl_connect(FSession, host.constData(), port)
                : mailimap_socket_connect(FSession, host.constData(), port);
    // Any of these three codes counts as connected, whether or not the greeting reports the
    // session as already authenticated.
    if (r != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && r != MAILIMAP_NO_ERROR_AUTHENTICATED &&
        r != MAILIMAP_NO_ERROR) {
        mailimap_free(FSession);
        FSession = nullptr;
        // A stream or TLS failure at this point gets a message that points to the security setting
        // the port most likely needs, depending on which one was chosen.
        if (r == MAILIMAP_ERROR_STREAM || r == MAILIMAP_ERROR_SSL)
            throw TMailStoreError(
                (account.Security == TImapSecurity::Tls
                     ? u"The TLS handshake with %1:%2 failed: a port that expects plain text first (usually "
                       "143) needs STARTTLS."_s
                     : u"%1:%2 closed the connection or gave no IMAP greeting in time: a port that speaks "
                       "TLS at once (usually 993) needs TLS, not STARTTLS."_s)
                    .arg(account.Host)
                    .arg(account.Port));
        throw TMailStoreError(u"Cannot connect to %1:%2. %3"_s.arg(account.Host)
                                  .arg(account.Port)
                                  .arg(ImapErrorText(r, account.Host, "the connection")));
    }
    try {
        if (account.Security == TImapSecurity::StartTls)
            Check(mailimap_socket_starttls(FSession), "STARTTLS");
        // Runs after any STARTTLS upgrade and before LogIn, so LogIn is reached only once the
        // server's certificate has passed.
        VerifyServerCertificate(FSession, account.Host, account.AcceptedFingerprint);
        LogIn(FSession, account);
    } catch (...) {
        mailimap_free(FSession);
        FSession = nullptr;
        throw;
    }
}

// FLost is set by Check when a command reports a broken stream.
TImapConnection::~TImapConnection() {
    if (FSession) {
        // A server that stalled or went away already took its timeout; LOGOUT would wait once more.
        if (!FLost)
            mailimap_logout(FSession);
        mailimap_free(FSession);
    }
}

// FOnLost runs before the throw, so its owner learns of the loss even when the caller catches the
// error.
void TImapConnection::Check(int result, const char* what) {
    if (result == MAILIMAP_NO_ERROR)
        return;
    if (result == MAILIMAP_ERROR_STREAM) {
        FLost = true;
        if (FOnLost)
            FOnLost();
        throw TMailStoreError(u"The connection to %1 was lost."_s.arg(FAccount.Host));
    }
    throw TMailStoreError(ImapErrorText(result, FAccount.Host, what));
}

// The empty reference with the "*" pattern asks for mailboxes at every level of the hierarchy.
std::vector<TImapMailbox> TImapConnection::List() {
    clist* raw = nullptr;
    Check(mailimap_list(FSession, "", "*", &raw), "LIST");
    TListResult list(raw);
    std::vector<TImapMailbox> boxes;
    ForEach(list.get(), [&](void* p) {
        auto* mb = static_cast<mailimap_mailbox_list*>(p);
        TImapMailbox box;
        box.Name = mb->mb_name;
        // When the server gives no delimiter, '/' is used.
        box.Delimiter = mb->mb_delimiter ? mb->mb_delimiter : '/';
        if (mb->mb_flag) {
            if (mb->mb_flag->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                mb->mb_flag->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT)
                box.Selectable = false;
            // An extension flag named Trash, compared without case, marks the mailbox as trash.
            ForEach(mb->mb_flag->mbf_oflags, [&](void* q) {
                auto* flag = static_cast<mailimap_mbx_list_oflag*>(q);
                if (flag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && flag->of_flag_ext &&
                    qstricmp(flag->of_flag_ext, "Trash") == 0)
                    box.Trash = true;
            });
        }
        boxes.push_back(box);
    });
    return boxes;
}

// Opens mailbox unless it is already open in a mode that will do. A read-write opening also serves
// reads, but a read-only opening is replaced by SELECT when writing is asked for.
void TImapConnection::Select(const QByteArray& mailbox, bool readOnly) {
    if (FOpen == mailbox && (readOnly || !FOpenReadOnly))
        return;
    // Cleared first, so a failing EXAMINE or SELECT leaves no mailbox marked open and the next
    // call sends the command again.
    FOpen.clear();
    Check(readOnly ? mailimap_examine(FSession, mailbox.constData())
                   : mailimap_select(FSession, mailbox.constData()),
          readOnly ? "EXAMINE" : "SELECT");
    FOpen = mailbox;
    FOpenReadOnly = readOnly;
}

// Returns the mailbox's UIDVALIDITY, or 0 without selection info. When the mailbox was already
// open, the value comes from that earlier opening.
std::uint32_t TImapConnection::Examine(const QByteArray& mailbox) {
    Select(mailbox, true);
    return FSession->imap_selection_info ? FSession->imap_selection_info->sel_uidvalidity : 0;
}

// Fetches UID, size and INTERNALDATE for each message in set, with set read as sequence numbers or
// as UIDs depending on byUid.
std::vector<TImapMessageInfo> TImapConnection::Fetch(mailimap_set* set, bool byUid) {
    TFetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_rfc822_size());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_internaldate());
    clist* raw = nullptr;
    Check(byUid ? mailimap_uid_fetch(FSession, set, type.get(), &raw)
                : mailimap_fetch(FSession, set, type.get(), &raw),
          "FETCH");
    TFetchList result(raw);
    std::vector<TImapMessageInfo> infos;
    ForEach(result.get(), [&](void* p) {
        TImapMessageInfo info;
        ForEachStatic(static_cast<mailimap_msg_att*>(p), [&](const mailimap_msg_att_static& s) {
            if (s.att_type == MAILIMAP_MSG_ATT_UID)
                info.Uid = s.att_data.att_uid;
            else if (s.att_type == MAILIMAP_MSG_ATT_RFC822_SIZE)
                info.Size = s.att_data.att_rfc822_size;
            else if (s.att_type == MAILIMAP_MSG_ATT_INTERNALDATE)
                info.InternalDate = ToDateTime(s.att_data.att_internal_date);
        });
        // Answers without a UID are dropped, since no message has UID 0.
        if (info.Uid != 0)
            infos.push_back(info);
    });
    return infos;
}

std::vector<TImapMessageInfo> TImapConnection::Messages(const QByteArray& mailbox) {
    Examine(mailbox);
    // An empty mailbox returns at once, because the range below starts at message 1, which such a
    // mailbox does not have.
    if (!FSession->imap_selection_info || FSession->imap_selection_info->sel_exists == 0)
        return {};
    // From message 1 to the last one: libetpan writes an end of 0 as "*".
    TSet set(mailimap_set_new_interval(1, 0));
    return Fetch(set.get(), false);
}

QByteArray TImapConnection::Body(const QByteArray& mailbox, std::uint32_t uid) {
    Examine(mailbox);
    TFetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
    // An empty section asks for the whole message, header included.
    mailimap_fetch_type_new_fetch_att_list_add(
        type.get(), mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    TSet set(mailimap_set_new_single(uid));
    clist* raw = nullptr;
    Check(mailimap_uid_fetch(FSession, set.get(), type.get(), &raw), "FETCH");
    TFetchList result(raw);
    QByteArray body;
    // If several body sections arrive, the last one is kept. If none arrives, the result is empty.
    ForEach(result.get(), [&](void* p) {
        ForEachStatic(static_cast<mailimap_msg_att*>(p), [&](const mailimap_msg_att_static& s) {
            if (s.att_type == MAILIMAP_MSG_ATT_BODY_SECTION && s.att_data.att_body_section &&
                s.att_data.att_body_section->sec_body_part)
                body = QByteArray(s.att_data.att_body_section->sec_body_part,
                                  qsizetype(s.att_data.att_body_section->sec_length));
        });
    });
    return body;
}

// Returns nullopt when UIDVALIDITY changed, because the UIDs then name other messages, and also
// when the UID no longer answers.
std::optional<TImapMessageInfo> TImapConnection::Find(const QByteArray& mailbox, std::uint32_t uidValidity,
                                                      std::uint32_t uid) {
    if (Examine(mailbox) != uidValidity)
        return std::nullopt;
    TSet set(mailimap_set_new_single(uid));
    // A UID FETCH of a UID that is gone answers nothing (or, for the highest UID, another message).
    for (const TImapMessageInfo& info : Fetch(set.get(), true))
        if (info.Uid == uid)
            return info;
    return std::nullopt;
}

// Returns true when the message has left mailbox. Returns false when it was copied to target and
// marked \Deleted but remains in mailbox until an expunge.
bool TImapConnection::MoveMessage(const QByteArray& mailbox, std::uint32_t uid, const QByteArray& target) {
    Select(mailbox, false);
    TSet set(mailimap_set_new_single(uid));
    // With MOVE, the message leaves mailbox in a single command.
    if (mailimap_has_extension(FSession, const_cast<char*>("MOVE"))) {
        Check(mailimap_uid_move(FSession, set.get(), target.constData()), "MOVE");
        return true;
    }
    Check(mailimap_uid_copy(FSession, set.get(), target.constData()), "COPY");
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
    mailimap_store_att_flags* store = mailimap_store_att_flags_new_add_flags_silent(flags);
    // The result is kept so that store is freed before Check can throw.
    const int r = mailimap_uid_store(FSession, set.get(), store);
    mailimap_store_att_flags_free(store);
    Check(r, "STORE");
    // Only UID EXPUNGE removes exactly this message; a plain EXPUNGE would take others with it.
    if (!mailimap_has_uidplus(FSession))
        return false;
    Check(mailimap_uid_expunge(FSession, set.get()), "UID EXPUNGE");
    return true;
}

} // namespace kestrix::email
