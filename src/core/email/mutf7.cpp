/*
 * Converts mailbox names between QString and modified UTF-7. Decoding first tries the strict form,
 * where only printable ASCII appears and each "&...-" run carries UTF-16 units as six-bit digits.
 * A name that fails is taken as UTF-8 if it converts back to the same bytes, otherwise as Latin-1.
 * Encoding copies printable ASCII, writes "&" as "&-", and packs each run of other units into one
 * shifted run.
 */
#include "core/email/mutf7.h"

namespace kestrix::email {

namespace {

// The base64 digits with "," in place of "/", as modified UTF-7 uses them.
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// Six-bit value of an Alphabet character, or -1 for any other character, which makes the name fail
// to decode.
int Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == ',')
        return 63;
    return -1;
}

bool Decode(const QByteArray& name, QString& out) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Any byte outside printable ASCII means the name is not modified UTF-7, so the caller
        // falls back.
        if (uchar(c) > 0x7E || uchar(c) < 0x20)
            return false;
        if (c != '&') {
            out += QChar::fromLatin1(c);
            continue;
        }
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0)
            return false;
        // "&-" stands for a literal "&".
        if (end == i + 1) {
            out += u'&';
            i = end;
            continue;
        }
        std::uint32_t bits = 0;
        int count = 0;
        for (qsizetype j = i + 1; j < end; ++j) {
            const int v = Value(name[j]);
            if (v < 0)
                return false;
            bits = (bits << 6) | std::uint32_t(v);
            count += 6;
            // Each 16 collected bits give one UTF-16 unit; bits left over at the "-" are dropped.
            // Example: "&AOk-" gives 0, 14 and 36; after the third digit 18 bits are held, and
            // shifting out the 2 extra yields U+00E9.
            if (count >= 16) {
                count -= 16;
                out += QChar(char16_t((bits >> count) & 0xFFFF));
            }
        }
        i = end;
    }
    return true;
}

} // namespace

QString DecodeModifiedUtf7(const QByteArray& name) {
    QString out;
    if (Decode(name, out))
        return out;
    // Servers configured for UTF-8 names send them as they are.
    const QString utf8 = QString::fromUtf8(name);
    return utf8.toUtf8() == name ? utf8 : QString::fromLatin1(name);
}

QByteArray EncodeModifiedUtf7(const QString& name) {
    QByteArray out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name[i].unicode();
        if (c >= 0x20 && c <= 0x7E) {
            out += c == u'&' ? QByteArray("&-") : QByteArray(1, char(c));
            ++i;
            continue;
        }
        out += '&';
        std::uint32_t bits = 0;
        int count = 0;
        while (i < name.size() && (name[i].unicode() < 0x20 || name[i].unicode() > 0x7E)) {
            bits = (bits << 16) | name[i].unicode();
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += Alphabet[(bits >> count) & 0x3F];
            }
            ++i;
        }
        // The last partial digit is padded with zero bits. Example: "é" (U+00E9) emits "A" and "O"
        // for 12 of its bits, and its last 4 bits padded give "k", so the result is "&AOk-".
        if (count > 0)
            out += Alphabet[(bits << (6 - count)) & 0x3F];
        out += '-';
    }
    return out;
}

} // namespace kestrix::email
