#pragma once

#include "core/email/headerblock.h"

#include <optional>
#include <QByteArrayView>
#include <QString>

namespace kestrix::email {

// The body of a message that is a single text/plain part (no Content-Type, or text/plain with a
// plain charset parameter; no disposition; 7bit, 8bit, binary, quoted-printable or base64),
// decoded without building a MIME tree. Most mail in a folder has this form, and the MIME parser's
// objects cost more than the rest of reading such a message. nullopt for every other form: the MIME
// parser decides those. The text is what the parser's route gives, line ends as stored.
// message: the whole message; header: its parsed header block.
std::optional<QString> SimpleTextBody(QByteArrayView message, const THeaderBlock& header);

} // namespace kestrix::email
