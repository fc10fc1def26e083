// Fetches of many messages in one command, and of one large message in pieces. A scan asks for
// as little as its fields need: the header and BODYSTRUCTURE when no body is compared.
#include "core/email/etpanhelpers.h"
#include "core/email/imapconnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {

using namespace etpan;

namespace {

// Case-insensitive match that treats a null value as no match, since the parsed structure leaves
// absent strings null.
bool Is(const char* value, const char* expected) {
    return value && ::strcasecmp(value, expected) == 0;
}

// True when any parameter in the list has this name, case-insensitively; a null list has none. The
// value is not looked at, so "method" with any value counts.
bool HasParameter(const mailimap_body_fld_param* params, const char* name) {
    bool found = false;
    if (params)
        ForEach(params->pa_list, [&](void* p) {
            found = found || Is(static_cast<mailimap_single_body_fld_param*>(p)->pa_name, name);
        });
    return found;
}

// The structure's view of what the message decoder tells from the parsed message: a text/calendar
// part with an iTIP method, not an attachment, that is the message or one form of its first
// multipart/alternative.
bool IsCalendarRequest(const mailimap_body* body) {
    if (!body || body->bd_type != MAILIMAP_BODY_1PART || !body->bd_data.bd_body_1part)
        return false;
    const mailimap_body_type_1part* part = body->bd_data.bd_body_1part;
    if (part->bd_type != MAILIMAP_BODY_TYPE_1PART_TEXT || !part->bd_data.bd_type_text)
        return false;
    const mailimap_body_type_text* text = part->bd_data.bd_type_text;
    // A part counts as an attachment only when its disposition type is attachment; an inline or
    // absent disposition keeps it eligible.
    const bool attachment = part->bd_ext_1part && part->bd_ext_1part->bd_disposition &&
                            Is(part->bd_ext_1part->bd_disposition->dsp_type, "attachment");
    // For example, text/calendar; method=REQUEST with no disposition is a request. The same part
    // with disposition attachment is not, and neither is text/calendar without a method parameter.
    return Is(text->bd_media_text, "calendar") && text->bd_fields &&
           HasParameter(text->bd_fields->bd_parameter, "method") && !attachment;
}

const mailimap_body_type_mpart* Multipart(const mailimap_body* body) {
    return body && body->bd_type == MAILIMAP_BODY_MPART ? body->bd_data.bd_body_mpart : nullptr;
}

// Accepts three shapes: the top part is a calendar request; the top is multipart/alternative with
// such a form; or the top is another multipart, such as mixed, whose first child is
// multipart/alternative with such a form. Deeper nesting and later children are not searched.
bool IsMeetingStructure(const mailimap_body* top) {
    if (IsCalendarRequest(top))
        return true;
    const mailimap_body_type_mpart* alternative = Multipart(top);
    // For a multipart that is not alternative, only its first child is tried, and only if that
    // child is itself multipart; otherwise alternative becomes null.
    if (alternative && !Is(alternative->bd_media_subtype, "alternative")) {
        clistiter* first = alternative->bd_list ? clist_begin(alternative->bd_list) : nullptr;
        alternative = first ? Multipart(static_cast<mailimap_body*>(clist_content(first))) : nullptr;
    }
    if (!alternative || !Is(alternative->bd_media_subtype, "alternative"))
        return false;
    bool meeting = false;
    ForEach(alternative->bd_list,
            [&](void* p) { meeting = meeting || IsCalendarRequest(static_cast<mailimap_body*>(p)); });
    return meeting;
}

// A set of UIDs as ranges: a folder's messages mostly come in runs.
TSet UidSet(std::vector<std::uint32_t> uids) {
    std::sort(uids.begin(), uids.end());
    TSet set(mailimap_set_new_empty());
    for (std::size_t i = 0; i < uids.size();) {
        std::size_t j = i;
        // The <= joins duplicates into a run: sorted 3,4,4,5,9 gives the intervals 3:5 and 9:9. An
        // empty vector yields an empty set.
        while (j + 1 < uids.size() && uids[j + 1] <= uids[j] + 1)
            ++j;
        mailimap_set_add_interval(set.get(), uids[i], uids[j]);
        i = j + 1;
    }
    return set;
}

// Loops because write may store fewer bytes than asked. An interrupted write is retried, and a
// write of zero bytes is reported with ENOSPC's message, as errno says nothing then.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TMailItemError(u"Cannot keep the message in a temporary file: %1"_s.arg(
                QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC))));
        data += n;
        size -= std::size_t(n);
    }
}

} // namespace

// Sends every UID in one UID FETCH and calls each once per answered message, in the server's
// order. Header mode asks for BODY.PEEK[HEADER] plus BODYSTRUCTURE, so Meeting is judged without
// the body; otherwise BODY.PEEK[] brings the whole message. PEEK leaves \Seen unset. UIDs the
// server no longer has produce no call.
void TImapConnection::FetchEach(const QByteArray& mailbox, const std::vector<std::uint32_t>& uids,
                                TImapPart part, const std::function<void(const TImapFetched&)>& each) {
    if (uids.empty())
        return;
    // A UID FETCH works on the open mailbox, so this one must be open first; Examine does nothing
    // more when it already is.
    Examine(mailbox);
    TFetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(
        type.get(),
        mailimap_fetch_att_new_body_peek_section(part == TImapPart::Header ? mailimap_section_new_header()
                                                                           : mailimap_section_new(nullptr)));
    if (part == TImapPart::Header)
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_bodystructure());
    TSet set = UidSet(uids);
    clist* raw = nullptr;
    Check(mailimap_uid_fetch(FSession, set.get(), type.get(), &raw), "FETCH");
    TFetchList result(raw);
    ForEach(result.get(), [&](void* p) {
        TImapFetched fetched;
        bool answered = false;
        ForEachStatic(static_cast<mailimap_msg_att*>(p), [&](const mailimap_msg_att_static& s) {
            if (s.att_type == MAILIMAP_MSG_ATT_UID) {
                fetched.Uid = s.att_data.att_uid;
            } else if (s.att_type == MAILIMAP_MSG_ATT_BODY_SECTION && s.att_data.att_body_section) {
                const mailimap_msg_att_body_section* section = s.att_data.att_body_section;
                // A body section with null data still counts as an answer, leaving Bytes empty, so
                // the caller sees the message instead of nothing.
                answered = true;
                if (section->sec_body_part)
                    fetched.Bytes = QByteArrayView(section->sec_body_part, qsizetype(section->sec_length));
            } else if (s.att_type == MAILIMAP_MSG_ATT_BODYSTRUCTURE) {
                fetched.Meeting = IsMeetingStructure(s.att_data.att_bodystructure);
            }
        });
        // An unsolicited FETCH (flags another client changed) carries no body section.
        if (fetched.Uid != 0 && answered)
            each(fetched);
    });
}

bool TImapConnection::SpoolMessage(const QByteArray& mailbox, std::uint32_t uid, int fd) {
    constexpr std::uint32_t Piece = 1024 * 1024;
    Examine(mailbox);
    TSet set(mailimap_set_new_single(uid));
    for (std::uint32_t offset = 0;; offset += Piece) {
        TFetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(
            type.get(),
            mailimap_fetch_att_new_body_peek_section_partial(mailimap_section_new(nullptr), offset, Piece));
        clist* raw = nullptr;
        Check(mailimap_uid_fetch(FSession, set.get(), type.get(), &raw), "FETCH");
        TFetchList result(raw);
        bool answered = false;
        std::size_t length = 0;
        ForEach(result.get(), [&](void* p) {
            std::uint32_t answeredUid = 0;
            const mailimap_msg_att_body_section* section = nullptr;
            ForEachStatic(static_cast<mailimap_msg_att*>(p), [&](const mailimap_msg_att_static& s) {
                if (s.att_type == MAILIMAP_MSG_ATT_UID)
                    answeredUid = s.att_data.att_uid;
                else if (s.att_type == MAILIMAP_MSG_ATT_BODY_SECTION)
                    section = s.att_data.att_body_section;
            });
            // Responses for other UIDs, or without a body section such as unsolicited flag
            // updates, are skipped.
            if (answeredUid != uid || !section)
                return;
            answered = true;
            length = section->sec_body_part ? section->sec_length : 0;
            WriteAll(fd, section->sec_body_part, length);
        });
        if (!answered) {
            // No answer on the first piece means the UID was already gone. No answer after some
            // pieces means it vanished midway, and fd then holds part of the message.
            if (offset == 0)
                return false;
            throw TMailItemError(u"The message UID %1 went away while it was read."_s.arg(uid));
        }
        if (length < Piece)
            return true;
    }
}

} // namespace kestrix::email
