/*
 * Table tests for the wildcard matcher and for splitting mask text into include and exclude masks.
 */
#include "core/scan/maskparse.h"
#include "core/scan/wildcard.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Case is ignored beyond ASCII. A mask with a slash is tried against the whole path, and the empty
// mask matches nothing. "*." takes only names without a dot, while "file.*" also takes a bare
// "file".
TEST(Wildcard, WindowsRulesWithoutRegardToCase) {
    const struct {
        const char16_t* mask;
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"*.*", u"README", true},
        {u"*.*", u".bashrc", true},
        {u"*", u"a.b.c", true},
        {u"*.jpg", u"Photo.JPG", true},
        {u"*.jpg", u"photo.jpeg", false},
        {u"*.jpg", u"jpg", false},
        {u"?.txt", u"a.txt", true},
        {u"?.txt", u"ab.txt", false},
        {u"a?c", u"abc", true},
        {u"a*c", u"abbbc", true},
        {u"a*c", u"abbbd", false},
        {u"*.", u"README", true},
        {u"*.", u"read.me", false},
        {u"file.*", u"file", true},
        {u"file.*", u"file.tar.gz", true},
        {u"*ä*", u"BÄR.txt", true},
        {u"", u"anything", false},
        {u"/data/*", u"/data/x/y.txt", true},
        {u"*.tmp", u"/home/u/x.TMP", true},
        {u" *.tmp", u"x.tmp", false},
        {u"*a*b*", u"xxaxxbxx", true},
        {u"ÄRGER.txt", u"ärger.TXT", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf16(c.mask), QString::fromUtf16(c.name)), c.matches)
            << QString::fromUtf16(c.mask).toStdString() << " vs " << QString::fromUtf16(c.name).toStdString();
}

TEST(MaskParsing, IncludeTrimsAndKeepsEmptyPiecesExcludeDoesNotTrim) {
    // Include text splits at ";", "," and "|" and trims each piece, so ",," leaves an empty mask.
    // Exclude pieces keep their blanks, yet all-blank exclude text gives no masks at all.
    EXPECT_EQ(ParseIncludeMasks(u" *.jpg ; *.png,,*.gif|x"_s),
              (TStringArr{u"*.jpg"_s, u"*.png"_s, u""_s, u"*.gif"_s, u"x"_s}));
    EXPECT_EQ(ParseExcludeMasks(u"*.tmp; *.bak"_s), (TStringArr{u"*.tmp"_s, u" *.bak"_s}));
    EXPECT_TRUE(ParseExcludeMasks(u"   "_s).empty());
    EXPECT_TRUE(ParseExcludeMasks({}).empty());
}

} // namespace
} // namespace kestrix
