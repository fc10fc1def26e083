/*
 * Converts between file-name bytes and QString so that any byte string survives the round trip.
 * Valid UTF-8 decodes normally, and each byte outside a valid sequence becomes the single code
 * point U+DC00 plus that byte. EncodeFileName turns such code points back into their bytes.
 * Because valid sequences never decode to a lone surrogate, these code points can only come from
 * escaped bytes.
 */
#include "core/platform/filenames.h"

namespace kestrix {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1..4), or 0 when it is not valid.
int ValidSequenceLength(const unsigned char* p, std::size_t left) {
    const unsigned char c = p[0];
    auto cont = [&](std::size_t i) {
        return i < left && (p[i] & 0xC0) == 0x80;
    };
    // ASCII bytes are always valid, so an escaped byte is at least 0x80 and lands in
    // U+DC80..U+DCFF.
    if (c < 0x80)
        return 1;
    // C0 and C1 are refused as lead bytes because they could only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (c == 0xED && p[1] >= 0xA0)
            return 0; // encoded surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        // F0 followed by a byte below 90 would be an overlong four-byte form; F4 followed by 90 or
        // more would go past U+10FFFF.
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

bool IsAscii(std::string_view bytes) {
    for (const char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

} // namespace

QString DecodeFileName(std::string_view bytes) {
    // Pure ASCII needs no validation, and its Latin-1 decoding is identical to its UTF-8 decoding.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int len = ValidSequenceLength(p + i, bytes.size() - i);
        // Example: bytes 61 FF 62 decode to "a", U+DCFF, "b"; only the invalid byte is escaped,
        // and decoding resumes at the next byte.
        if (len == 0) {
            out += QChar(static_cast<char16_t>(EscapeBase + p[i]));
            ++i;
            continue;
        }
        out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), len);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            out += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool escaped = u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF;
        // A unit in DC80..DCFF right after a high surrogate is the low half of a real character,
        // so it stays in the run and is encoded as UTF-8.
        const bool paired = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (escaped && !paired) {
            flush(i);
            out += static_cast<char>(u - EscapeBase);
            runStart = i + 1;
        }
    }
    flush(name.size());
    return out;
}

} // namespace kestrix
