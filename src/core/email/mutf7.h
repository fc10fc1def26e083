#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix::email {

// IMAP's modified UTF-7 for mailbox names (RFC 3501 5.1.3), also used by Maildir++ folder names.
// A malformed name decodes to its bytes as Latin-1, so no name is lost.
QString DecodeModifiedUtf7(const QByteArray& name);
QByteArray EncodeModifiedUtf7(const QString& name);

} // namespace kestrix::email
