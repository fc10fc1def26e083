// RFC 2047 decoding by our own rules: one library's decoder merged adjacent base64 words before
// decoding them and stopped at the first padding ("Report 2" for "Report 2019").
#include "core/email/encodedwords.h"

#include "core/email/mimelibs.h"

#include <algorithm>
#include <cerrno>
#include <gmime/gmime.h>
#include <iconv.h>
#include <QByteArray>
#include <vector>

namespace kestrix::email {

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The Latin-1 fallback maps each byte to one character, so bytes that are not valid UTF-8 are
// kept, not dropped.
QString RawToText(QByteArrayView bytes) {
    // A NUL is valid UTF-8 here (GLib's check refuses it), so text around one keeps its charset.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

// True for "UTF-16LE" or "utf-32" and false for "us-ascii", because only the first three letters
// are compared, in any case.
bool IsUnicodeCharset(QByteArrayView name) {
    return name.size() >= 3 && QByteArrayView(name.data(), 3).compare("utf", Qt::CaseInsensitive) == 0;
}

// Returning -1 lets DecodeQ leave an "=" that is not followed by two hex digits exactly as
// written.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Q decoding: "a_b=3Dc" gives "a b=c". "=G1", or an "=" with fewer than two bytes after it, stays
// literal.
QByteArray DecodeQ(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// An encoded piece holds decoded bytes that are still in Charset. A plain piece holds raw header
// bytes.
struct TPiece {
    bool Encoded = false;
    QByteArray Charset;
    QByteArray Bytes;
};

} // namespace

// Converts with iconv, filling a 4096-byte buffer in rounds. E2BIG only means the buffer is full,
// so the loop goes on. EILSEQ adds U+FFFD and steps over one input byte. Any other error stops
// after its U+FFFD. A name such as "iso-8859-1*en" is first cut to "iso-8859-1".
QString CharsetToText(QByteArrayView bytes, QByteArrayView charsetName) {
    QByteArray charset = charsetName.toByteArray();
    // RFC 2231 adds a language after "*".
    if (const qsizetype star = charset.indexOf('*'); star >= 0)
        charset.truncate(star);
    if (charset.isEmpty() || charset.compare("utf-8", Qt::CaseInsensitive) == 0 ||
        charset.compare("us-ascii", Qt::CaseInsensitive) == 0 ||
        charset.compare("utf8", Qt::CaseInsensitive) == 0)
        return RawToText(bytes);
    InitMimeLibraries();
    iconv_t cd = iconv_open("UTF-8", g_mime_charset_iconv_name(charset.constData()));
    // A charset that iconv cannot open is read as if none were named.
    if (cd == iconv_t(-1))
        return RawToText(bytes);
    QByteArray out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = std::size_t(bytes.size());
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, qsizetype(to - buffer));
        if (r != std::size_t(-1) || errno == E2BIG)
            continue;
        out += "\xEF\xBF\xBD"; // U+FFFD for what the charset cannot convert
        if (errno != EILSEQ)
            break; // an incomplete sequence at the end
        ++in;
        --inLeft;
    }
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    // A call with null input writes out whatever closing bytes the converter's shift state still
    // needs.
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    out.append(buffer, qsizetype(to - buffer));
    iconv_close(cd);
    QString text = QString::fromUtf8(out);
    // Each UTF-16 or UTF-32 word may open with its own byte order mark.
    if (IsUnicodeCharset(charset))
        text.remove(QChar(0xFEFF));
    return text;
}

// Checks for "=?", then a non-empty charset without white space, then "?", then B or Q in either
// case, then "?", then text up to "?=" without white space. Example: "=?utf-8?Q?a?=" has its text
// 'a' at 10 and "?=" at 11, so the result is 11 + 2 - 0 = 13.
qsizetype EncodedWordLength(QByteArrayView raw, qsizetype at, TUnclosedRun& unclosed) {
    // =?charset?X?text?=
    if (at + 1 >= raw.size() || raw[at] != '=' || raw[at + 1] != '?')
        return 0;
    qsizetype i = at + 2;
    const qsizetype charsetStart = i;
    while (i < raw.size() && raw[i] != '?' && !IsWhite(raw[i]))
        ++i;
    if (i == charsetStart || i + 2 >= raw.size() || raw[i] != '?')
        return 0;
    const char encoding = raw[i + 1];
    if (raw[i + 2] != '?' || !(encoding == 'B' || encoding == 'b' || encoding == 'Q' || encoding == 'q'))
        return 0;
    i += 3;
    // If the text would start inside a run already known to lack "?=", the call fails without
    // scanning again.
    if (i >= unclosed.From && i < unclosed.Until)
        return 0;
    const qsizetype textStart = i;
    while (i + 1 < raw.size() && !(raw[i] == '?' && raw[i + 1] == '=')) {
        if (IsWhite(raw[i])) {
            // Records that the text from textStart to i holds no "?=", so later openings inside
            // that run return 0 at once.
            unclosed = {textStart, i};
            return 0;
        }
        ++i;
    }
    if (i + 1 >= raw.size()) {
        unclosed = {textStart, raw.size()};
        return 0;
    }
    return i + 2 - at;
}

// Cuts raw into plain pieces and decoded word pieces, then converts each piece. Example:
// "=?utf-8?Q?a?= =?utf-8?Q?b?=" loses the space between the words, and the second word joins the
// first word's bytes, giving "ab".
QString DecodeHeaderText(QByteArrayView raw) {
    // Most names and subjects hold no encoded-word: one piece of plain text, read at once.
    if (raw.indexOf("=?") < 0)
        return RawToText(raw).replace(QChar(0), QChar(0xFFFD));
    std::vector<TPiece> pieces;
    qsizetype plainStart = 0;
    qsizetype at = 0;
    TUnclosedRun unclosed;
    while (at < raw.size()) {
        const qsizetype length = EncodedWordLength(raw, at, unclosed);
        if (length == 0) {
            ++at;
            continue;
        }
        const QByteArrayView between = raw.sliced(plainStart, at - plainStart);
        const bool onlyWhite = std::all_of(between.begin(), between.end(), IsWhite);
        const bool afterWord = !pieces.empty() && pieces.back().Encoded;
        // Plain text before the first word is kept even when it is only white space, because
        // afterWord is false there.
        if (!between.isEmpty() && !(afterWord && onlyWhite))
            pieces.push_back({false, {}, between.toByteArray()});
        // With "=?" and "?=" stripped and q1 at the first '?', the charset lies before q1, the
        // encoding letter follows q1, and the text starts after that letter and its '?'.
        const QByteArrayView word = raw.sliced(at + 2, length - 4);
        const qsizetype q1 = word.indexOf('?');
        const QByteArray charset = word.first(q1).toByteArray();
        const char encoding = word[q1 + 1];
        const QByteArrayView text = word.sliced(q1 + 3);
        const QByteArray bytes =
            (encoding == 'B' || encoding == 'b') ? QByteArray::fromBase64(text.toByteArray()) : DecodeQ(text);
        if (!pieces.empty() && pieces.back().Encoded &&
            pieces.back().Charset.compare(charset, Qt::CaseInsensitive) == 0)
            pieces.back().Bytes += bytes;
        else
            pieces.push_back({true, charset, bytes});
        at += length;
        plainStart = at;
    }
    if (plainStart < raw.size())
        pieces.push_back({false, {}, raw.sliced(plainStart).toByteArray()});
    QString out;
    for (const TPiece& p : pieces)
        out += p.Encoded ? CharsetToText(p.Bytes, p.Charset) : RawToText(p.Bytes);
    // Conversion can also produce a NUL, so the replacement runs again on the whole result.
    out.replace(QChar(0), QChar(0xFFFD));
    return out;
}

} // namespace kestrix::email
