#pragma once

#include <cstdint>
#include <memory>
#include <QLocale>
#include <QString>
#include <vector>

struct UCollator;

namespace kestrix {

// Text order of the user's locale, ignoring case: how names, folders and tags compare "as text".
// ICU collation set up exactly as QCollator sets it up for a case-insensitive comparison, used
// directly so that sort keys are plain bytes. The C locale has no collation; there texts compare
// by case-folded UTF-16 units, as QString does. Copies share the collator; ICU allows that for
// comparisons and keys from several threads.
class TTextCollator {
public:
    explicit TTextCollator(const QLocale& locale = QLocale());

    // -1, 0 or 1. An empty text comes before every other one.
    int Compare(QStringView a, QStringView b) const;
    // Appends the sort key of text: byte strings order as Compare orders their texts.
    void AppendKey(QStringView text, std::vector<std::uint8_t>& out) const;
    const QLocale& Locale() const { return FLocale; }

private:
    QLocale FLocale;
    std::shared_ptr<UCollator> FCollator; // null in the C locale
};

// Sort keys of a list of texts in one block: comparing two entries gives what
// TTextCollator::Compare gives for their texts. The first eight key bytes of every entry are kept
// apart (Prefix), so most comparisons read eight bytes and never the block.
class TCollationKeys {
public:
    TCollationKeys() = default;
    TCollationKeys(const TTextCollator& collator, std::size_t expected);

    void Add(QStringView text);
    std::size_t size() const { return FPrefix.size(); }

    // Order-preserving: different prefixes order as their keys do.
    std::uint64_t Prefix(std::size_t i) const { return FPrefix[i]; }

    int Compare(std::size_t i, std::size_t j) const {
        if (FPrefix[i] != FPrefix[j])
            return FPrefix[i] < FPrefix[j] ? -1 : 1;
        return CompareBytes(i, j);
    }

private:
    int CompareBytes(std::size_t i, std::size_t j) const;

    const TTextCollator* FCollator = nullptr;
    std::vector<std::uint8_t> FBytes;
    std::vector<std::size_t> FEnds;
    std::vector<std::uint64_t> FPrefix;
};

} // namespace kestrix
