#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix::email {

// The fields of a message that the e-mail comparison keeps, decoded from the message itself.
struct TMimeFields {
    QString SenderName; // From display name, else its address
    QString To;         // display names (else addresses) of the To line, joined by "; "
    QString Subject;
    QString Body; // the text/plain part, else the text of the text/html part, else empty
};

// From an open file (read from its start; the descriptor stays open). Attachments are not read
// into memory: the parser keeps their place in the file. Throws std::runtime_error when the file
// cannot be read.
TMimeFields DecodeMessageFile(int fd);
TMimeFields DecodeMessage(const QByteArray& message);

// The text a reader sees in an HTML document: no markup, scripts or styles; blocks on lines.
QString HtmlToText(const QByteArray& utf8Html);

} // namespace kestrix::email
