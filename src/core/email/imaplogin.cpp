/*
 * Logs in to an IMAP session, choosing between plain LOGIN and AUTHENTICATE PLAIN by what the user
 * and password bytes allow. The quoted-string check decides first. The server's capabilities are
 * asked only when that check fails, so an ordinary login costs no extra round trip.
 */
#include "core/email/imaplogin.h"

#include <memory>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// A quoted string cannot hold CR, LF or NUL, and its bytes must decode as UTF-8. The stateless
// decoder reports an error on any invalid or truncated sequence, which sends the login down the
// AUTHENTICATE path.
bool FitsQuotedString(const QByteArray& bytes) {
    if (bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}

struct TCapabilities {
    bool SaslIr = false;
    bool AuthPlain = false;
};

// If CAPABILITY fails or gives no data, both flags stay false. LogIn then reports that the server
// lacks SASL-IR rather than a protocol error.
TCapabilities ServerCapabilities(mailimap* session) {
    mailimap_capability_data* raw = nullptr;
    TCapabilities found;
    if (mailimap_capability(session, &raw) != MAILIMAP_NO_ERROR || !raw)
        return found;
    const std::unique_ptr<mailimap_capability_data, void (*)(mailimap_capability_data*)> caps(
        raw, mailimap_capability_data_free);
    for (clistiter* it = clist_begin(caps->cap_list); it; it = clist_next(it)) {
        const auto* cap = static_cast<const struct mailimap_capability*>(clist_content(it));
        if (cap->cap_type == MAILIMAP_CAPABILITY_AUTH_TYPE && cap->cap_data.cap_auth_type &&
            qstricmp(cap->cap_data.cap_auth_type, "PLAIN") == 0)
            found.AuthPlain = true;
        else if (cap->cap_type == MAILIMAP_CAPABILITY_NAME && cap->cap_data.cap_name &&
                 qstricmp(cap->cap_data.cap_name, "SASL-IR") == 0)
            found.SaslIr = true;
    }
    return found;
}

} // namespace

void LogIn(mailimap* session, const TImapAccount& account) {
    const QByteArray user = account.User.toUtf8();
    const QByteArray& password = account.Password;
    const QString refused = u"The server %1 refused the login of %2."_s.arg(account.Host, account.User);
    if (FitsQuotedString(password) && FitsQuotedString(user)) {
        if (mailimap_login(session, user.constData(), password.constData()) != MAILIMAP_NO_ERROR)
            throw TMailStoreError(refused);
        return;
    }
    // NUL is rejected before capabilities are asked because the PLAIN response uses NUL as its
    // field separator, so neither login path can carry one.
    if (password.contains('\0') || user.contains('\0'))
        throw TMailStoreError(
            u"The password of %1 holds a NUL byte, which no IMAP login can carry."_s.arg(account.User));
    const TCapabilities caps = ServerCapabilities(session);
    if (!caps.AuthPlain || !caps.SaslIr)
        throw TMailStoreError(
            u"The password of %1 holds a line break or bytes that are not UTF-8, and the server %2 "
            "offers no AUTHENTICATE PLAIN with an initial response (SASL-IR) to carry it."_s.arg(
                account.User, account.Host));
    // RFC 4616: authorization identity (empty), NUL, user, NUL, password; base64 keeps it one line.
    const QByteArray response = QByteArray(QByteArray() + '\0' + user + '\0' + password).toBase64();
    // The whole exchange travels in this single line, which is why SASL-IR is required: no
    // continuation round is used for the response.
    const QByteArray command = "AUTHENTICATE PLAIN " + response;
    if (mailimap_custom_command(session, command.constData()) != MAILIMAP_NO_ERROR)
        throw TMailStoreError(refused);
    // libetpan learns of a login only through its own commands.
    session->imap_state = MAILIMAP_STATE_AUTHENTICATED;
}

} // namespace kestrix::email
