/*
 * Splits the raw header of a message into named fields and judges whether the bytes are a message
 * header at all. ParseHeaderBlock reads lines through NextHeaderLine, joins each continuation line
 * onto the field before it, and stops at the first empty line. HeaderBlockEnd finds that empty
 * line without parsing, so a caller can tell how many bytes make up the header.
 */
#include "core/email/headerblock.h"

namespace kestrix::email {

namespace {

// Printable ASCII other than space and colon. "X Y: z" fails as a field because the name ends at
// the space and 'Y' is not a colon.
bool IsFieldNameChar(char c) {
    return uchar(c) > 32 && uchar(c) < 127 && c != ':';
}

bool IsMessageField(const QByteArray& name) {
    for (const char* known :
         {"from", "sender", "to", "cc", "bcc", "subject", "date", "message-id", "received", "return-path",
          "mime-version", "reply-to", "in-reply-to", "references"})
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray THeaderBlock::Value(QByteArrayView name) const {
    for (const THeaderField& f : Fields)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return f.Value;
    return {};
}

// Example: for "A: b\r\n\r\nbody" the second line is "\r", so the result is 8, the offset of
// "body". A last line without an LF is never taken as the empty one.
qsizetype HeaderBlockEnd(QByteArrayView head) {
    qsizetype at = 0;
    while (at < head.size()) {
        const qsizetype end = head.indexOf('\n', at);
        if (end < 0)
            return -1;
        const QByteArrayView line = head.sliced(at, end - at);
        if (line.isEmpty() || line == "\r")
            return end + 1;
        at = end + 1;
    }
    return -1;
}

// Without an LF, at ends one past the end of head, which also ends ParseHeaderBlock's loop.
QByteArrayView NextHeaderLine(QByteArrayView head, qsizetype& at) {
    qsizetype end = head.indexOf('\n', at);
    if (end < 0)
        end = head.size();
    QByteArrayView line = head.sliced(at, end - at);
    at = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

THeaderBlock ParseHeaderBlock(QByteArrayView head) {
    THeaderBlock block;
    bool valid = true;
    bool known = false;
    qsizetype at = 0;
    // A line "From sender date" that an mbox left above the header is not part of it.
    if (head.startsWith("From ")) {
        const qsizetype end = head.indexOf('\n');
        at = end < 0 ? head.size() : end + 1;
    }
    while (at < head.size()) {
        const QByteArrayView line = NextHeaderLine(head, at);
        if (line.isEmpty())
            break;
        // A continuation keeps its leading blank: " b" after "Subject: a" gives the value " a b".
        if (line[0] == ' ' || line[0] == '\t') {
            if (block.Fields.empty())
                valid = false;
            else
                block.Fields.back().Value += line.toByteArray();
            continue;
        }
        qsizetype colon = 0;
        while (colon < line.size() && IsFieldNameChar(line[colon]))
            ++colon;
        // Old writers leave white space before the colon.
        qsizetype afterName = colon;
        while (afterName < line.size() && (line[afterName] == ' ' || line[afterName] == '\t'))
            ++afterName;
        // A missing name or colon ends the block and makes it no message. "Subject hi" stops at
        // its space. A first byte outside printable ASCII gives colon 0.
        if (colon == 0 || afterName >= line.size() || line[afterName] != ':') {
            valid = false;
            break;
        }
        // The value starts right after the colon and keeps its leading space: "Subject : hi" gives
        // name "Subject" and value " hi".
        THeaderField field{line.first(colon).toByteArray(), line.sliced(afterName + 1).toByteArray()};
        known = known || IsMessageField(field.Name);
        block.Fields.push_back(std::move(field));
    }
    block.IsMessage = valid && known;
    return block;
}

} // namespace kestrix::email
