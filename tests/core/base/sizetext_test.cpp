/*
 * Checks the text helpers' output. Sizes stay in bytes below 1024, then go to KB, MB or GB, with
 * 0, 2 or 3 decimals, rounded and in the default locale. Durations show minutes and seconds padded
 * with blanks, plus hours when there are any. Counts are grouped by thousands.
 */
#include "core/base/sizetext.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace kestrix {
namespace {

// 1536 bytes is 1.5 KB, rounded up to "2 KB". 1048575 bytes is 1023.999 KB, which rounds to 1024
// but still shows in KB.
TEST(SizeToText, UnitsAndRounding) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {3145728, "3.00 MB"},
        {1048575, "1024 KB"},
        {1073741824, "1.000 GB"},
        {5368709120, "5.000 GB"},
        {1610612736000, "1500.000 GB"},
    };
    // The streamed byte count names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(SizeToText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// The default locale is put back at the end, so later tests still see the separators they expect.
TEST(SizeToText, UsesTheLocaleDecimalSeparator) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SizeToText(3145728), u"3,00 MB");
    EXPECT_EQ(SizeToText(1610612736000), u"1500,000 GB");
    QLocale::setDefault(saved);
}

// 185 s is 3 min 5 s, and the seconds take a blank to width 2. 185.99 s drops its fraction rather
// than rounding up to 186.
TEST(DurationToText, PadsWithBlanksAndTruncates) {
    EXPECT_EQ(DurationToText(185), u"3: 5");
    EXPECT_EQ(DurationToText(185.99), u"3: 5");
    EXPECT_EQ(DurationToText(0), u"0: 0");
    // 3662 s is 1 h 1 min 2 s, and each field after the first is padded to two places.
    EXPECT_EQ(DurationToText(3600 + 62), u"1: 1: 2");
    EXPECT_EQ(DurationToText(36000 + 1234), u"10:20:34");
}

TEST(CountToText, GroupsThousands) {
    EXPECT_EQ(CountToText(0), u"0");
    EXPECT_EQ(CountToText(1234567), u"1,234,567");
}

} // namespace
} // namespace kestrix
