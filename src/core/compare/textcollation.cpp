#include "compare/textcollation.h"

namespace kestrix {

namespace {

// The units QString's case-insensitive comparison looks at: each UTF-16 unit folded, a low
// surrogate after a high one standing for the folded code point of the pair.
std::u32string FoldedUnits(const QString& text) {
    std::u32string units;
    units.reserve(static_cast<std::size_t>(text.size()));
    char16_t last = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        char32_t code = unit;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(last, unit);
        units.push_back(QChar::toCaseFolded(code));
        last = unit;
    }
    return units;
}

} // namespace

TTextCollator::TTextCollator(const QLocale& locale)
    : FLocale(locale), FCollator(locale), FPlain(locale.language() == QLocale::C) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    FCollator.setNumericMode(false);
    FCollator.setIgnorePunctuation(false);
}

int TTextCollator::Compare(QStringView a, QStringView b) const {
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    const int r = FPlain ? a.compare(b, Qt::CaseInsensitive) : FCollator.compare(a, b);
    return (r > 0) - (r < 0);
}

TCollationKeys::TCollationKeys(const TTextCollator& collator, std::size_t expected)
    : FCollator(&collator.FCollator), FPlain(collator.FPlain) {
    FEmpty.reserve(expected);
    if (FPlain)
        FFolded.reserve(expected);
    else
        FKeys.reserve(expected);
}

void TCollationKeys::Add(const QString& text) {
    FEmpty.push_back(text.isEmpty() ? 1 : 0);
    if (FPlain)
        FFolded.push_back(FoldedUnits(text));
    else
        FKeys.push_back(FCollator->sortKey(text));
}

} // namespace kestrix
