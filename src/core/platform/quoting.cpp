/*
 * Quotes names for text output in shell syntax and parses that syntax back. A name is quoted only
 * when it holds a C0 or C1 control, DEL, or a raw-byte code point from DecodeFileName. Plain runs
 * then go into '…' pieces and runs that need escapes into $'…' pieces, with raw bytes written as
 * three-digit octal. UnquoteName reads the pieces back into bytes and decodes them with
 * DecodeFileName, so raw bytes come back as the same code points.
 */
#include "core/platform/quoting.h"

#include "core/platform/filenames.h"

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool IsRawByte(char16_t u) {
    return u >= 0xDC80 && u <= 0xDCFF;
}

bool NeedsEscape(char16_t u) {
    // Spaces, quotes and other printable characters that are special to a shell do not on their
    // own cause quoting.
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || IsRawByte(u);
}

// Example: byte 255 gives "\377", and byte 10 gives "\012".
QString OctalByte(unsigned byte) {
    return u"\\"_s + QString::number(byte, 8).rightJustified(3, u'0');
}

// The escapes of $'...' for one character that needs one.
QString Escape(char16_t u) {
    switch (u) {
    case u'\a':
        return u"\\a"_s;
    case u'\b':
        return u"\\b"_s;
    case u'\t':
        return u"\\t"_s;
    case u'\n':
        return u"\\n"_s;
    case u'\v':
        return u"\\v"_s;
    case u'\f':
        return u"\\f"_s;
    case u'\r':
        return u"\\r"_s;
    default:
        break;
    }
    if (IsRawByte(u))
        return OctalByte(u - 0xDC00u);
    QString out; // C1 controls: their UTF-8 bytes
    // DEL and C1 controls are written as their UTF-8 bytes: U+0085 becomes "\302\205".
    for (const char byte : QString(QChar(u)).toUtf8())
        out += OctalByte(static_cast<unsigned char>(byte));
    return out;
}

} // namespace

bool NeedsQuoting(const QString& name) {
    for (const QChar c : name)
        if (NeedsEscape(c.unicode()))
            return true;
    return false;
}

bool HasRawBytes(const QString& name) {
    for (const QChar c : name)
        if (IsRawByte(c.unicode()))
            return true;
    return false;
}

QString QuoteName(const QString& name) {
    if (!NeedsQuoting(name))
        return name;
    QString out;
    bool inQuotes = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // A whole run of characters that need escapes goes into one $'…' piece, after closing any
        // open '…' piece.
        if (NeedsEscape(u)) {
            if (inQuotes)
                out += u'\'';
            inQuotes = false;
            QString run;
            while (i < name.size() && NeedsEscape(name[i].unicode()))
                run += Escape(name[i++].unicode());
            // The inner loop stopped one past the run; stepping back keeps the for loop's
            // increment from skipping a character.
            --i;
            out += u"$'"_s + run + u'\'';
            continue;
        }
        if (!inQuotes)
            out += u'\'';
        inQuotes = true;
        // A quote cannot be escaped inside single quotes, so it closes the piece, adds \' and
        // reopens it: ' becomes '\''.
        if (u == u'\'')
            out += u"'\\''"_s;
        else
            out += name[i];
    }
    if (inQuotes)
        out += u'\'';
    return out;
}

namespace {

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The bytes of one $'…' piece starting after its opening quote; i ends after its closing quote.
bool ReadAnsiPiece(QStringView text, qsizetype& i, QByteArray& bytes) {
    while (i < text.size()) {
        const QChar c = text[i++];
        if (c == u'\'')
            return true;
        if (c != u'\\') {
            // A surrogate pair is converted as one unit, so a character outside the BMP becomes a
            // single four-byte UTF-8 sequence.
            const bool pair = c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate();
            bytes += text.sliced(i - 1, pair ? 2 : 1).toUtf8();
            i += pair ? 1 : 0;
            continue;
        }
        if (i >= text.size())
            return false;
        const QChar e = text[i++];
        static constexpr struct {
            char16_t Letter;
            char Byte;
        } simple[] = {{u'a', '\a'}, {u'b', '\b'},   {u't', '\t'},  {u'n', '\n'},  {u'v', '\v'}, {u'f', '\f'},
                      {u'r', '\r'}, {u'e', '\x1B'}, {u'\\', '\\'}, {u'\'', '\''}, {u'"', '"'}};
        bool done = false;
        for (const auto& s : simple)
            if (e == s.Letter) {
                bytes += s.Byte;
                done = true;
            }
        if (done)
            continue;
        int value = 0;
        int digits = 0;
        if (e >= u'0' && e <= u'7') {
            value = e.unicode() - u'0';
            // At most three octal digits are read: "\377" is 255, while "\400" is 256 and is
            // refused below.
            for (digits = 1; digits < 3 && i < text.size() && text[i] >= u'0' && text[i] <= u'7'; ++digits)
                value = value * 8 + (text[i++].unicode() - u'0');
        } else if (e == u'x') {
            // At most two hex digits are read; "\x" with none leaves digits at 0 and fails.
            for (; digits < 2 && i < text.size() && HexDigit(text[i]) >= 0; ++digits)
                value = value * 16 + HexDigit(text[i++]);
        }
        if (digits == 0 || value > 0xFF || value == 0)
            return false; // unknown escape, or a NUL that no name holds
        bytes += static_cast<char>(value);
    }
    return false;
}

} // namespace

std::optional<QString> UnquoteName(QStringView text) {
    QByteArray bytes;
    qsizetype i = 0;
    if (text.isEmpty())
        return std::nullopt;
    while (i < text.size()) {
        // Tested before the $' and ' cases, since a backslash starts neither of those.
        if (text.sliced(i).startsWith(u"\\'")) {
            bytes += '\'';
            i += 2;
        } else if (text.sliced(i).startsWith(u"$'")) {
            i += 2;
            if (!ReadAnsiPiece(text, i, bytes))
                return std::nullopt;
        } else if (text[i] == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            // A plain quoted piece has no escapes: everything up to the next quote is taken
            // literally.
            bytes += text.sliced(i + 1, end - i - 1).toUtf8();
            i = end + 1;
        } else {
            // Text outside any piece, even a plain unquoted name, is not this syntax.
            return std::nullopt;
        }
    }
    return DecodeFileName(bytes.toStdString());
}

} // namespace kestrix
