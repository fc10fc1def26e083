/*
 * Compares text and builds byte sort keys from it, through an ICU collator for the locale or,
 * without one, through Qt's case-insensitive comparison and case-folded code points.
 * TCollationKeys stores such keys end to end, each with an 8-byte prefix. A sort can then make
 * each key once and afterwards compare only bytes.
 */
#include "core/compare/textcollation.h"

#include <algorithm>
#include <cstring>
#include <unicode/ucol.h>

namespace kestrix {

namespace {

// Same attributes as QCollator gives a case-insensitive collator: normalisation on, secondary
// strength (accents count, case does not), no numeric mode, punctuation not ignored.
std::shared_ptr<UCollator> OpenCollator(const QLocale& locale) {
    // The C locale gets no collator, so comparisons fall back to Qt's case-insensitive order.
    if (locale.language() == QLocale::C)
        return {};
    // ICU locale ids use underscores, so a name such as de-CH becomes de_CH.
    const QByteArray name = locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status) || collator == nullptr)
        return {};
    // The collator is owned from here on, so a failed attribute below still closes it.
    std::shared_ptr<UCollator> owned(collator, ucol_close);
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_SECONDARY},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto& [attribute, value] : attributes) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator, attribute, value, &status);
        if (U_FAILURE(status))
            return {};
    }
    return owned;
}

const UChar* Units(QStringView text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

std::int32_t Length(QStringView text) {
    return static_cast<std::int32_t>(text.size());
}

// The units QString's case-insensitive comparison looks at, three bytes each, big-endian: each
// UTF-16 unit folded, a low surrogate after a high one standing for the folded pair.
void AppendFoldedUnits(QStringView text, std::vector<std::uint8_t>& out) {
    char16_t last = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        char32_t code = unit;
        // A low surrogate after a high one stands for the pair's whole code point. The high half
        // was already written, folded on its own.
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(last, unit);
        code = QChar::toCaseFolded(code);
        out.push_back(static_cast<std::uint8_t>(code >> 16));
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code));
        last = unit;
    }
}

} // namespace

TTextCollator::TTextCollator(const QLocale& locale) : FLocale(locale), FCollator(OpenCollator(locale)) {
}

int TTextCollator::Compare(QStringView a, QStringView b) const {
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    const int r = FCollator ? ucol_strcoll(FCollator.get(), Units(a), Length(a), Units(b), Length(b))
                            : a.compare(b, Qt::CaseInsensitive);
    return (r > 0) - (r < 0);
}

void TTextCollator::AppendKey(QStringView text, std::vector<std::uint8_t>& out) const {
    if (text.isEmpty())
        return; // the empty key, before every other one
    if (!FCollator) {
        AppendFoldedUnits(text, out);
        return;
    }
    const std::size_t start = out.size();
    // The first guess is 16 bytes plus 4 per unit, 56 for ten units. When ICU needs more, it
    // returns the length, and the loop retries with that much room.
    std::size_t room = 16 + static_cast<std::size_t>(text.size()) * 4;
    for (;;) {
        out.resize(start + room);
        const std::int32_t capacity = static_cast<std::int32_t>(std::min<std::size_t>(room, INT32_MAX));
        const std::int32_t needed =
            ucol_getSortKey(FCollator.get(), Units(text), Length(text), out.data() + start, capacity);
        // needed counts the terminating zero, so the key fits when needed is at most capacity.
        if (needed > 0 && needed <= capacity) {
            out.resize(start + static_cast<std::size_t>(needed) - 1); // without the terminating zero
            return;
        }
        if (needed <= 0) { // ICU failed: compare by the folded units rather than not at all
            out.resize(start);
            AppendFoldedUnits(text, out);
            return;
        }
        room = static_cast<std::size_t>(needed);
    }
}

TCollationKeys::TCollationKeys(const TTextCollator& collator, std::size_t expected) : FCollator(&collator) {
    FEnds.reserve(expected);
    FPrefix.reserve(expected);
    // 24 bytes per key is only a reserve guess. Only the collator's address is kept, so it must
    // outlive the keys.
    FBytes.reserve(expected * 24);
}

void TCollationKeys::Add(QStringView text) {
    const std::size_t start = FBytes.size();
    FCollator->AppendKey(text, FBytes);
    // FEnds holds cumulative end offsets, so key i spans FEnds[i-1] up to FEnds[i], and the first
    // key starts at 0.
    FEnds.push_back(FBytes.size());
    std::uint64_t prefix = 0;
    // Takes the first eight key bytes, big-endian and zero-padded: bytes 2B 31 give
    // 0x2B31000000000000, and an empty key gives 0.
    for (std::size_t k = 0; k < 8; ++k)
        prefix = prefix << 8 | (start + k < FBytes.size() ? FBytes[start + k] : 0);
    FPrefix.push_back(prefix);
}

int TCollationKeys::CompareBytes(std::size_t i, std::size_t j) const {
    const std::size_t si = i == 0 ? 0 : FEnds[i - 1], sj = j == 0 ? 0 : FEnds[j - 1];
    const std::size_t li = FEnds[i] - si, lj = FEnds[j] - sj;
    const std::size_t common = std::min(li, lj);
    if (common > 0)
        if (const int r = std::memcmp(FBytes.data() + si, FBytes.data() + sj, common))
            return r < 0 ? -1 : 1;
    // When the keys are equal up to the shorter length, the shorter key sorts first.
    return (li > lj) - (li < lj);
}

} // namespace kestrix
