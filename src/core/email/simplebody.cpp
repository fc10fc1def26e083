// Only forms whose reading cannot differ from the MIME parser's are taken here; anything unusual
// (a comment, a parameter continuation, a repeated field, an mbox "From " line) goes to the parser.
#include "core/email/simplebody.h"

#include "core/email/encodedwords.h"
#include "core/email/headerblock.h"
#include "core/email/mimelibs.h"

#include <gmime/gmime.h>
#include <vector>

namespace kestrix::email {

namespace {

// Bytes allowed in a parameter name and in a value, quoted or not; any other byte, such as a
// space, '/' or '*', makes PlainTextCharset give up.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+' || c == ':';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strips spaces, tabs, CR and LF from both ends without copying; an all-blank view becomes empty.
QByteArrayView Trimmed(QByteArrayView v) {
    while (!v.isEmpty() && IsBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && IsBlank(v.back()))
        v.chop(1);
    return v;
}

// Every line of the raw header is "Name: value" with no blank before the colon, or a continuation,
// and no NUL anywhere: the form both readings agree on.
bool PlainHeaderLines(QByteArrayView head) {
    if (head.startsWith("From ") || head.contains('\0'))
        return false;
    qsizetype at = 0;
    while (at < head.size()) {
        const QByteArrayView line = NextHeaderLine(head, at);
        if (line.isEmpty())
            break;
        // A continuation line needs no colon: it belongs to the field above.
        if (line.front() == ' ' || line.front() == '\t')
            continue;
        const qsizetype colon = line.indexOf(':');
        // colon <= 0 covers both a missing colon (-1) and one at the start; "Subject : x" fails on
        // the blank before its colon.
        if (colon <= 0 || IsBlank(line[colon - 1]))
            return false;
    }
    return true;
}

struct TFieldCount {
    const QByteArray* Value = nullptr;
    int Count = 0;
};

// Counts every field of this name, case-insensitively, and points at the first one's value: the
// post-increment lets only the first match set Value.
TFieldCount Find(const THeaderBlock& header, QByteArrayView name) {
    TFieldCount found;
    for (const THeaderField& f : header.Fields)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0 && found.Count++ == 0)
            found.Value = &f.Value;
    return found;
}

// "text/plain" alone or with simple parameters; the charset parameter's value ("" when none).
// nullopt for any other type or any form the parser might read otherwise.
std::optional<QByteArray> PlainTextCharset(QByteArrayView value) {
    value = Trimmed(value);
    const qsizetype semicolon = value.indexOf(';');
    // The type before any ';' must be text/plain in any case: "TEXT/Plain" matches, "text/html"
    // and "text/plain2" do not.
    if (Trimmed(semicolon < 0 ? value : value.first(semicolon)).compare("text/plain", Qt::CaseInsensitive) !=
        0)
        return std::nullopt;
    if (semicolon >= 0 && Trimmed(value.sliced(semicolon + 1)).isEmpty())
        return std::nullopt; // a trailing ";"
    QByteArray charset;
    bool seen = false;
    // Starts after the ';', or at the end when there are no parameters, so a bare "text/plain"
    // returns an empty charset.
    qsizetype at = semicolon < 0 ? value.size() : semicolon + 1;
    while (at < value.size()) {
        while (at < value.size() && IsBlank(value[at]))
            ++at;
        const qsizetype nameStart = at;
        while (at < value.size() && IsTokenChar(value[at]))
            ++at;
        const QByteArrayView name = value.sliced(nameStart, at - nameStart);
        while (at < value.size() && IsBlank(value[at]))
            ++at;
        // A parameter needs a token name and then '=': "charset*=utf-8" stops at the '*', so a
        // continuation or extended value is left to the parser.
        if (name.isEmpty() || at >= value.size() || value[at] != '=')
            return std::nullopt;
        ++at;
        while (at < value.size() && IsBlank(value[at]))
            ++at;
        // A quoted value may hold only token characters and must close right after them, so "\"a
        // b\"" and an unclosed quote are refused.
        const bool quoted = at < value.size() && value[at] == '"';
        if (quoted)
            ++at;
        const qsizetype valueStart = at;
        while (at < value.size() && IsTokenChar(value[at]))
            ++at;
        const QByteArrayView parameter = value.sliced(valueStart, at - valueStart);
        if (quoted) {
            if (at >= value.size() || value[at] != '"')
                return std::nullopt;
            ++at;
        }
        if (parameter.isEmpty())
            return std::nullopt;
        while (at < value.size() && IsBlank(value[at]))
            ++at;
        // After a value only blanks may come, then ';' or the end.
        if (at < value.size() && value[at] != ';')
            return std::nullopt;
        // Catches a trailing ';' after a later parameter, as in "text/plain; charset=utf-8;".
        if (at < value.size() && Trimmed(value.sliced(at + 1)).isEmpty())
            return std::nullopt; // a trailing ";"
        // Steps past the ';', or one past the end, which ends the loop.
        ++at;
        if (name.compare("charset", Qt::CaseInsensitive) == 0) {
            // A second charset parameter is left to the parser.
            if (seen)
                return std::nullopt;
            seen = true;
            charset = parameter.toByteArray();
        }
    }
    // An empty result when no charset parameter was given, as with "text/plain; format=flowed".
    return charset;
}

std::optional<GMimeContentEncoding> TransferEncoding(const QByteArray* value) {
    // No Content-Transfer-Encoding field gives GMime's default encoding.
    if (!value)
        return GMIME_CONTENT_ENCODING_DEFAULT;
    const QByteArrayView v = Trimmed(*value);
    // Only these five names, in any case and with blanks trimmed, are taken; "x-uuencode" or an
    // empty value gives nullopt.
    for (const auto& [name, encoding] :
         {std::pair{"7bit", GMIME_CONTENT_ENCODING_7BIT}, std::pair{"8bit", GMIME_CONTENT_ENCODING_8BIT},
          std::pair{"binary", GMIME_CONTENT_ENCODING_BINARY},
          std::pair{"base64", GMIME_CONTENT_ENCODING_BASE64},
          std::pair{"quoted-printable", GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE}})
        if (v.compare(name, Qt::CaseInsensitive) == 0)
            return encoding;
    return std::nullopt;
}

// 7bit, 8bit, binary and the default need no decoding, so their bytes go to the charset conversion
// as they are.
bool IsIdentity(GMimeContentEncoding encoding) {
    return encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
}

// The same decoder state machine the parser's content filter runs, over the bytes at once.
QByteArray DecodeTransfer(QByteArrayView content, GMimeContentEncoding encoding) {
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    // Sized by GMime's own bound for the decoded output plus a 16-byte margin, then cut to the
    // bytes actually written.
    QByteArray out(qsizetype(g_mime_encoding_outlen(&state, std::size_t(content.size())) + 16),
                   Qt::Uninitialized);
    std::size_t n = g_mime_encoding_step(&state, content.data(), std::size_t(content.size()), out.data());
    // The flush writes out what the step left in the decoder's state after the last input byte.
    n += g_mime_encoding_flush(&state, nullptr, 0, out.data() + n);
    out.truncate(qsizetype(n));
    return out;
}

} // namespace

std::optional<QString> SimpleTextBody(QByteArrayView message, const THeaderBlock& header) {
    const qsizetype end = HeaderBlockEnd(message);
    // The body starts at end; besides a found header end and a header block that reads as a
    // message, every raw header line must have the plain form.
    if (end < 0 || !header.IsMessage || !PlainHeaderLines(message.first(end)))
        return std::nullopt;
    const TFieldCount type = Find(header, "Content-Type");
    const TFieldCount transfer = Find(header, "Content-Transfer-Encoding");
    // A repeated Content-Type or Content-Transfer-Encoding, or any Content-Disposition at all,
    // leaves the choice to the parser.
    if (type.Count > 1 || transfer.Count > 1 || Find(header, "Content-Disposition").Count > 0)
        return std::nullopt;
    // No Content-Type field counts as text/plain with an empty charset.
    std::optional<QByteArray> charset = type.Value ? PlainTextCharset(*type.Value) : QByteArray();
    const std::optional<GMimeContentEncoding> encoding = TransferEncoding(transfer.Value);
    if (!charset || !encoding)
        return std::nullopt;
    // The MIME libraries are set up before the GMime decoder and the charset conversion below run.
    InitMimeLibraries();
    const QByteArrayView content = message.sliced(end);
    if (IsIdentity(*encoding))
        return CharsetToText(content, *charset);
    return CharsetToText(DecodeTransfer(content, *encoding), *charset);
}

} // namespace kestrix::email
