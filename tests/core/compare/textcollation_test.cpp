/*
 * Checks TTextCollator, which compares strings in a locale's order while ignoring case, and
 * TCollationKeys, which stores keys for a list of strings so that they can later be compared by
 * position. Fixed pairs are checked for exact signs in both directions, and the C locale for a
 * plain case fold. The keys are checked against the collator, and the collator against QCollator
 * set to ignore case, over every pair of Sample and for several locales.
 */
#include "core/compare/textcollation.h"

#include <gtest/gtest.h>
#include <QCollator>
#include <QStringList>

namespace kestrix {
namespace {

// Builds the list from UTF-8 literals, so the sample can hold non-ASCII text written as is.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

// U+10400 and U+10428 are the capital and small DESERET LONG I: a case pair outside the BMP.
const QStringList Sample = Texts({"",
                                  "\u200b",
                                  "a",
                                  "A",
                                  "apple",
                                  "Banana",
                                  "b",
                                  "é",
                                  "E",
                                  "e",
                                  "ß",
                                  "ss",
                                  "SS",
                                  "Öl",
                                  "ol",
                                  "straße",
                                  "Strasse",
                                  "\U00010400",
                                  "\U00010428",
                                  "z",
                                  "Z9",
                                  "z10",
                                  "\u00c5",
                                  "A\u030a",
                                  "IMG_0001.jpg",
                                  "img_0001.JPG",
                                  "IMG_0001.jpeg",
                                  "IMG_0002.jpg",
                                  "Ö",
                                  "\u0130",
                                  "i",
                                  "I"});

TEST(TextCollator, LocaleOrderIgnoringCase) {
    const TTextCollator text(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"apple", "Banana", -1}, // not code-unit order
        {"APPLE", "apple", 0},      {"éclair", "ecru", -1},
        {"eclair", "éclair", -1},   {"offen", "Öffnen", -1},
        {"Öl", "Ozean", -1},        {"strasse", "Straße", -1},
        {"Straße", "Strasser", -1}, {"", "a", -1},
        {"", "\u200b", -1},       // empty first, even before ignorables
        {"\u00c5", "A\u030a", 0}, // canonically equivalent forms
    };
    // Each pair runs both ways: the result must be exactly -1, 0 or 1, and swapping the strings
    // must negate it, so 0 must stay 0.
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(text.Compare(a, b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(text.Compare(b, a), -c.expected) << c.b << " / " << c.a;
    }
}

TEST(TextCollator, CLocaleFoldsCaseByCodeUnit) {
    // The C locale has no language order: case folds per character, then the code points decide.
    const TTextCollator text(QLocale::c());
    EXPECT_EQ(text.Compare(u"apple", u"APPLE"), 0);
    // After folding, 'b' follows 'a', so "Banana" sorts after "apple" and the result is 1.
    EXPECT_EQ(text.Compare(u"Banana", u"apple"), 1);
    // The DESERET pair is made of surrogate pairs in UTF-16, and must still fold to equal.
    EXPECT_EQ(text.Compare(QString::fromUtf8("\U00010400"), QString::fromUtf8("\U00010428")), 0);
    EXPECT_EQ(text.Compare(u"é", u"f"), 1) << "no locale order: é comes after every ASCII letter";
}

// The sort keys must order exactly as the comparison does, for every pair, in both modes.
TEST(TextCollator, KeysAgreeWithTheComparison) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Swedish), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const TTextCollator text(locale);
        // Sized for the whole sample; Add appends keys in Sample order, so key i belongs to
        // Sample[i].
        TCollationKeys keys(text, static_cast<std::size_t>(Sample.size()));
        for (const QString& s : Sample)
            keys.Add(s);
        // Every ordered pair, including a string with itself and the empty string with everything.
        for (qsizetype i = 0; i < Sample.size(); ++i)
            for (qsizetype j = 0; j < Sample.size(); ++j)
                ASSERT_EQ(keys.Compare(static_cast<std::size_t>(i), static_cast<std::size_t>(j)),
                          text.Compare(Sample[i], Sample[j]))
                    << Sample[i].toStdString() << " / " << Sample[j].toStdString();
    }
}

// The order is the one QCollator gives for the same locale, ignoring case.
TEST(TextCollator, SameOrderAsQCollator) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Swedish), QLocale(QLocale::Turkish), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const TTextCollator text(locale);
        QCollator reference(locale);
        // Case-insensitive, to match what TTextCollator promises.
        reference.setCaseSensitivity(Qt::CaseInsensitive);
        for (const QString& a : Sample)
            for (const QString& b : Sample) {
                const int expected = reference.compare(a, b);
                // QCollator may return any negative or positive number; (e > 0) - (e < 0) maps it
                // to -1, 0 or 1, e.g. -7 gives -1.
                ASSERT_EQ(text.Compare(a, b), (expected > 0) - (expected < 0))
                    << a.toStdString() << " / " << b.toStdString();
            }
    }
}

} // namespace
} // namespace kestrix
