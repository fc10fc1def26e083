/*
 * Tests the checks run on search inputs before a scan, the reading of size limits from text, unit
 * and locale, and the result summary's texts and picture choice. Check results are compared by
 * their Constant names, in the order given.
 */
#include "core/search/searchchecks.h"
#include "core/search/summary.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// A folder is all the default options lack; with it no check refuses, as the first expectation of
// EachRefusalInItsOrder shows.
TSearchOptions Ready() {
    TSearchOptions o;
    o.Directories = {u"/data/"_s};
    return o;
}

TEST(SizeLimits, UnitsDecimalsAndTooBigValues) {
    TSearchOptions o = Ready();
    TSizeLimits limits;
    o.MinSize = {true, u"1.5"_s, 1};
    // ReadSizeLimits gives nothing on success and a message on refusal. Unit 1 scales by 1024, so
    // 1.5 gives 1536.
    EXPECT_FALSE(ReadSizeLimits(o, limits));
    EXPECT_EQ(limits.MinFileSize, 1536u);
    EXPECT_FALSE(limits.UpperLimitSet);

    o.MinSize = {true, u"abc"_s, 2};
    o.MaxSize = {true, u"2"_s, 3};
    // Unreadable min text is no refusal: the min becomes 0 while the max is still read. Unit 3
    // scales by 1024³, so 2 gives 2147483648.
    EXPECT_FALSE(ReadSizeLimits(o, limits));
    EXPECT_EQ(limits.MinFileSize, 0u);
    EXPECT_EQ(limits.MaxFileSize, 2147483648u);

    o.MinSize = {false, u"5"_s, 0};
    o.MaxSize = {true, u"1000000000"_s, 3};
    // 10^9 × 2^30 is above 10^18, so this max is refused with a named message.
    const auto tooBig = ReadSizeLimits(o, limits);
    ASSERT_TRUE(tooBig);
    EXPECT_STREQ(tooBig->Constant, "MaxFileSizeTooBig");
    EXPECT_EQ(tooBig->Text, u"Max File Size is too big. Please, enter smaller number."_s);

    o.MaxSize = {true, u"-5"_s, 0};
    EXPECT_FALSE(ReadSizeLimits(o, limits));
    EXPECT_EQ(limits.MaxFileSize, UINT64_MAX) << "a negative limit is no limit";

    // Exact to the byte as on the command line: a double would round this up to the refused 10^18.
    o.MaxSize = {true, u"931322574.615478514"_s, 3};
    EXPECT_FALSE(ReadSizeLimits(o, limits));
    EXPECT_EQ(limits.MaxFileSize, 999999999999999998ULL);
    // This fraction times 2^30 is exactly 10^18, the refused value, while the shorter one above
    // gives 999999999999999998.
    o.MaxSize = {true, u"931322574.615478515625"_s, 3};
    EXPECT_TRUE(ReadSizeLimits(o, limits));

    // The user's decimal mark, and "." whatever the locale.
    const QLocale before;
    // German makes "," the decimal mark. The old default is restored before the checks so that
    // later tests see it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    o.MaxSize = {true, u"1,5"_s, 1};
    o.MinSize = {true, u"0.5"_s, 1};
    // The max "1,5" is read by the locale and the min "0.5" by the dot, giving 1536 and 512 bytes.
    EXPECT_FALSE(ReadSizeLimits(o, limits));
    QLocale::setDefault(before);
    EXPECT_EQ(limits.MaxFileSize, 1536u);
    EXPECT_EQ(limits.MinFileSize, 512u);
}

// The constants the checks give, in order, for one set of inputs.
std::vector<std::string> Checks(const TSearchOptions& o, TSizeLimits limits = {}) {
    std::vector<std::string> names;
    for (const TSearchMessage& m : CheckSearchInputs(o, limits))
        names.emplace_back(m.Constant);
    return names;
}

TEST(SearchChecks, EachRefusalInItsOrder) {
    using V = std::vector<std::string>;
    TSearchOptions o = Ready();
    EXPECT_EQ(Checks(o), V{});

    // Fields are min, max and whether the max is set. With SkipZero at its default, the zero min
    // is refused; with it off, the zero max is refused instead.
    TSizeLimits zero{0, 0, true};
    EXPECT_EQ(Checks(o, zero), V{"MinFileSizeIsZero"});
    o.SkipZero = false;
    EXPECT_EQ(Checks(o, zero), V{"MaxFileSizeIsZero"});
    o.Directories.clear();
    // Size and folder refusals are both reported, the size one first.
    EXPECT_EQ(Checks(o, zero), (V{"MaxFileSizeIsZero", "AddOneOrMoreDir"}));

    o = Ready();
    EXPECT_EQ(Checks(o, {10, 5, true}), V{"MinFileSizeIsGreaterThanMaxFileSize"});
    o.FileTypes = u"  "_s;
    EXPECT_EQ(Checks(o), V{"AddOneOrMoreMask"});
    o.FileTypes = o.ExcludeTypes = u"*.jpg"_s;
    EXPECT_EQ(Checks(o), V{"IncludeAndExcludeMasksEqual"});
    o.ExcludeTypes = u"*.tmp;*.*"_s;
    EXPECT_EQ(Checks(o), V{"RemoveMaskFromExcluded"});
    o.ExcludeTypes = u"*.c"_s;
    EXPECT_EQ(Checks(o), V{});
}

// A mask with a character no file name part may hold is refused before anything else about the
// masks, in the include and the exclude text alike; the message names the mask.
TEST(SearchChecks, ForbiddenMaskCharacters) {
    // Each case is include text, exclude text and the piece the message must quote. The include
    // piece is quoted without its leading blank, and exactly one message is expected.
    for (const auto& [include, exclude, bad] : {std::tuple{u"*.jpg; *.a:b"_s, u""_s, u"*.a:b"_s},
                                                {u"*.jpg"_s, u"*.tmp,dir/*"_s, u"dir/*"_s},
                                                {u"*.c"_s, u"*.c;<x>"_s, u"<x>"_s},
                                                {u"\"*.txt\""_s, u""_s, u"\"*.txt\""_s},
                                                {u"*.c|a\\b"_s, u""_s, u"a\\b"_s}}) {
        TSearchOptions o = Ready();
        o.FileTypes = include;
        o.ExcludeTypes = exclude;
        const std::vector<TSearchMessage> messages = CheckSearchInputs(o, {});
        ASSERT_EQ(messages.size(), 1u) << include.toStdString();
        EXPECT_STREQ(messages[0].Constant, "RemoveInvalidCharsFromMask");
        EXPECT_TRUE(
            messages[0].Text.startsWith(u"Please remove following symbols from the mask: \\ / : \" < > |"_s))
            << messages[0].Text.toStdString();
        EXPECT_TRUE(messages[0].Text.endsWith(u"(\""_s + bad + u"\")"_s)) << messages[0].Text.toStdString();
    }
}

TEST(SearchChecks, FullScanNoticeOnlyForAnAllFilesMask) {
    TSearchOptions o = Ready();
    o.DisableWildcardWarning = false;
    // The notice needs a piece exactly equal to "*.*", anywhere in the list and after any
    // separator; "*.*x" is not one. It is only given while DisableWildcardWarning is off.
    for (const auto& [text, notice] : {std::pair{u"*.JPG|*.*"_s, true},
                                       {u"*.*"_s, true},
                                       {u"*.*,*.png"_s, true},
                                       {u"*.a;*.*;*.b"_s, true},
                                       {u"*.jpg"_s, false},
                                       {u"*.c"_s, false},
                                       {u"*.*x"_s, false}}) {
        o.FileTypes = text;
        EXPECT_EQ(Checks(o),
                  notice ? std::vector<std::string>{"FullScanInformation"} : std::vector<std::string>{})
            << text.toStdString();
    }
    o.FileTypes = u"*.*"_s;
    o.ExcludeTypes = u"*.tmp"_s;
    EXPECT_TRUE(Checks(o).empty()) << "no notice when excludes narrow the scan";
}

TEST(SearchSummary, HeadlineBodyPictureAndButton) {
    // Arguments are total text, files with duplicates, originals, duplicates and their bytes;
    // 3145728 is 3 × 1048576, shown as 3.00 MB.
    const TSearchSummary s = BuildSearchSummary(u"12,345"_s, 5, 2, 3, 3145728);
    EXPECT_EQ(s.Headline, u"<b><FONT size=\"24\" color=\"#0070C0\">3</FONT><br/>Duplicate Files Found</b>"_s);
    EXPECT_EQ(s.Body,
              u"Scanned <b>12,345</b> total files, <b>5</b> files have duplicates. <b>2</b> are original "
              "and <b>3</b> are duplicates, and occupy <b>3.00 MB</b> (<b>3,145,728</b> bytes) of hard "
              "disk space."_s);
    EXPECT_EQ(s.ButtonText, u"Go Fix Them"_s);
    EXPECT_EQ(BuildSearchSummary(u"7"_s, 0, 0, 0, 0).ButtonText, u"OK"_s);

    // p is the second count's share of the sum in whole percent, truncated, so 1 and 1000 give 99;
    // both counts zero give picture 0.
    EXPECT_EQ(SummaryPictureIndex(0, 0, 6), 0);
    EXPECT_EQ(SummaryPictureIndex(10, 10, 6), 1);    // p = 50
    EXPECT_EQ(SummaryPictureIndex(44, 56, 6), 3);    // p = 56: above 55.5, below 61.1
    EXPECT_EQ(SummaryPictureIndex(1, 1000, 6), 5);   // capped at the last picture
    EXPECT_EQ(SummaryPictureIndex(1, 1000, 20), 10); // p = 99 ≤ (2000 × 10 + 16000) ÷ 360 = 100
}

} // namespace
} // namespace kestrix
