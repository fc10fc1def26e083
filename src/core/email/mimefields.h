#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace kestrix::email {

enum class TMessageKind {
    Mail,
    Calendar,   // a meeting request, reply or cancellation (text/calendar with an iTIP method)
    NotMessage, // an empty file, binary data, text without a message header
};

// The fields of a message that the e-mail comparison keeps, decoded from the message itself.
struct TMimeFields {
    QString SenderName; // From display name, else its address
    QString To;         // display names (else addresses) of the To line, joined by "; "
    QString Subject;
    // The text/plain part, else the text of the text/html part, else empty; line ends are CR LF
    // whatever the message stored or the transfer encoding gave.
    QString Body;
    TMessageKind Kind = TMessageKind::Mail;
    QString NotMailReason; // why the item is not an e-mail, for the user
};

// A message the decoder refuses to hand to the MIME parser: its header is too large, or an
// address header nests deeper than the parser's recursion can take. The text is the user's.
class TMessageRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest header block a message may have.
inline constexpr qsizetype MaxHeaderBytes = 1024 * 1024;

// From an open file (read from its start; the descriptor stays open). Attachments are not read
// into memory: the parser keeps their place in the file. Throws std::runtime_error when the file
// cannot be read, TMessageRefused for a message refused.
TMimeFields DecodeMessageFile(int fd);
// How the body is decoded: a message that is one plain text part is read directly where that
// applies, or everything goes through the MIME parser (what the direct reading must agree with).
enum class TBodyRoute { Direct, MimeParser };
TMimeFields DecodeMessage(const QByteArray& message, TBodyRoute route = TBodyRoute::Direct);
// From the header block alone, when no body is compared (the body stays empty); meeting: the mail
// store's view of the message's structure says it is a meeting request.
TMimeFields DecodeMessageHeader(QByteArrayView header, bool meeting);

// The text a reader sees in an HTML document: no markup, scripts or styles; blocks on lines.
QString HtmlToText(const QByteArray& utf8Html);

} // namespace kestrix::email
