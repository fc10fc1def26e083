/*
 * Quotes a name for display the way a POSIX shell would read it back. A name with no character
 * that needs escaping comes back unchanged. Otherwise ordinary runs go inside single quotes, and
 * runs of control characters or raw bytes go inside $'...' with backslash escapes.
 */
#include "cli/quoting.h"

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

bool IsRawByte(char16_t u) {
    return u >= 0xDC80 && u <= 0xDCFF;
}

bool NeedsEscape(char16_t u) {
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || IsRawByte(u);
}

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
    // A code unit from 0xDC80 to 0xDCFF carries one byte, its value minus 0xDC00: 0xDCFF gives
    // 0xFF, written \377.
    if (IsRawByte(u))
        return OctalByte(u - 0xDC00u);
    QString out; // C1 controls: their UTF-8 bytes
    for (const char byte : QString(QChar(u)).toUtf8())
        out += OctalByte(static_cast<unsigned char>(byte));
    return out;
}

} // namespace

QString QuoteName(const QString& name) {
    bool plain = true;
    for (const QChar c : name)
        plain = plain && !NeedsEscape(c.unicode());
    if (plain)
        return name;
    QString out;
    bool inQuotes = false;
    // Example "a\nb": 'a' opens a quote, the newline closes it and adds $'\n', and 'b' opens a new
    // quote, giving 'a'$'\n''b'. The --i undoes the loop's ++i, since the inner while has already
    // stepped past the run.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (NeedsEscape(u)) {
            if (inQuotes)
                out += u'\'';
            inQuotes = false;
            QString run;
            while (i < name.size() && NeedsEscape(name[i].unicode()))
                run += Escape(name[i++].unicode());
            --i;
            out += u"$'"_s + run + u'\'';
            continue;
        }
        if (!inQuotes)
            out += u'\'';
        inQuotes = true;
        if (u == u'\'')
            out += u"'\\''"_s;
        else
            out += name[i];
    }
    if (inQuotes)
        out += u'\'';
    return out;
}

} // namespace kestrix::cli
