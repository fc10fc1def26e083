#pragma once

#include <cstdint>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

namespace kestrix {

// Text order of the user's locale, ignoring case: how names, folders and tags compare "as text".
// Built on QCollator (ICU). The C locale has no collation; there the comparison falls back to
// case-folded UTF-16 units, as QString does. One object serves one thread at a time.
class TTextCollator {
public:
    explicit TTextCollator(const QLocale& locale = QLocale());

    // -1, 0 or 1. An empty text comes before every other one.
    int Compare(QStringView a, QStringView b) const;
    const QLocale& Locale() const { return FLocale; }

private:
    friend class TCollationKeys;

    QLocale FLocale;
    QCollator FCollator;
    bool FPlain = false;
};

// Precomputed keys of a list of texts: comparing two entries gives what TTextCollator::Compare
// would give for their texts, without running the collation again.
class TCollationKeys {
public:
    TCollationKeys() = default;
    TCollationKeys(const TTextCollator& collator, std::size_t expected);

    void Add(const QString& text);
    std::size_t size() const { return FEmpty.size(); }

    int Compare(std::size_t i, std::size_t j) const {
        if (FEmpty[i] || FEmpty[j])
            return FEmpty[j] - FEmpty[i];
        if (FPlain)
            return Sign(FFolded[i].compare(FFolded[j]));
        return Sign(FKeys[i].compare(FKeys[j]));
    }

private:
    static int Sign(int r) { return (r > 0) - (r < 0); }

    const QCollator* FCollator = nullptr;
    bool FPlain = false;
    std::vector<QCollatorSortKey> FKeys;
    std::vector<std::u32string> FFolded;
    std::vector<std::uint8_t> FEmpty;
};

} // namespace kestrix
