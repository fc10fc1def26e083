/*
 * Tests the column layout text: items of tag and width are parsed and written back, text is split
 * by the comma rules, and unreadable text gives each compare mode's default columns.
 */
#include "core/settings/columnlayout.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

using enum TKSXColumn;

TEST(ColumnLayout, ParsesTheTextInItsOrder) {
    struct Case {
        QString text;
        std::optional<TColumnLayout> columns;
    };
    // Items are "tag:width", and quotes around an item are removed. Negative tags are skipped like
    // those above 20. A tag seen again keeps its first place and takes the later width, as
    // "2:10,0:20,2:30" shows.
    const std::vector<Case> cases{
        {u"0:200,1:250,2:80"_s, TColumnLayout{{ecFileName, 200}, {ecFilePath, 250}, {ecDupGroup, 80}}},
        {u"1:80,0:100"_s, TColumnLayout{{ecFilePath, 80}, {ecFileName, 100}}},
        {u"1:80 0:100"_s, TColumnLayout{{ecFilePath, 80}, {ecFileName, 100}}}, // blanks separate too
        {u"\"17:60\",6:90"_s, TColumnLayout{{ecEmailRcvDate, 60}, {ecTagTitle, 90}}},
        {u"3:10,21:50,-1:5"_s, TColumnLayout{{ecFileSize, 10}}}, // tags above 20 are skipped
        {u"18:64,20:90"_s, TColumnLayout{{ecPicture, 64}, {ecPicDimensions, 90}}},
        {u"2:10,0:20,2:30"_s, TColumnLayout{{ecDupGroup, 30}, {ecFileName, 20}}},
        {QString(), std::nullopt},
        {u"x:1"_s, std::nullopt},
        {u"0:200,x:1"_s, std::nullopt}, // one bad item spoils the whole text
        {u"0:wide"_s, std::nullopt},
        {u"0200"_s, std::nullopt},
        {u"21:100,25:3"_s, std::nullopt}, // no usable tag
        {u"0:200,"_s, std::nullopt},
    };
    // Any item that is not number:number, or a trailing comma, refuses the whole text, and so does
    // a text whose tags are all skipped.
    for (const Case& c : cases)
        EXPECT_EQ(ParseColumnLayout(c.text), c.columns) << c.text.toStdString();
}

TEST(ColumnLayout, UnreadableTextGivesTheModeDefaults) {
    // Unreadable text, empty text and text with no usable tag all give the mode's default list.
    EXPECT_EQ(ColumnLayoutOrDefault(u"x:1"_s, TCompareMode::cmCRC32), (TColumnLayout{{ecFileName, 200},
                                                                                     {ecFilePath, 250},
                                                                                     {ecDupGroup, 80},
                                                                                     {ecFileSize, 100},
                                                                                     {ecLastModified, 100}}));
    EXPECT_EQ(ColumnLayoutOrDefault(QString(), TCompareMode::cmMusicTags),
              (TColumnLayout{{ecFileName, 200},
                             {ecDupGroup, 80},
                             {ecFileSize, 100},
                             {ecTagTitle, 250},
                             {ecTagArtist, 250},
                             {ecTagAlbum, 250},
                             {ecTagDuration, 80}}));
    EXPECT_EQ(ColumnLayoutOrDefault(u"25:1"_s, TCompareMode::cmOutlook),
              (TColumnLayout{{ecFilePath, 250},
                             {ecDupGroup, 80},
                             {ecFileSize, 100},
                             {ecEmailFrom, 150},
                             {ecEmailTo, 150},
                             {ecEmailSubject, 150},
                             {ecEmailRcvDate, 100}}));
    // Readable text wins over the mode's defaults even when its columns are not among them.
    EXPECT_EQ(ColumnLayoutOrDefault(u"4:77"_s, TCompareMode::cmOutlook),
              (TColumnLayout{{ecLastModified, 77}}));
}

TEST(ColumnLayout, TextRoundTrips) {
    const TColumnLayout columns{{ecTagBitRate, 50}, {ecFileName, 200}, {ecEmailRcvDate, 1}};
    // Items are written as tag:width joined by commas in list order; an empty list gives a null
    // string.
    EXPECT_EQ(ColumnLayoutText(columns), u"13:50,0:200,17:1"_s);
    EXPECT_EQ(ParseColumnLayout(ColumnLayoutText(columns)), columns);
    EXPECT_EQ(ColumnLayoutText({}), QString());
}

TEST(ColumnLayout, CommaTextRules) {
    // Blanks around items are trimmed. Inside quotes, "" becomes one quote and blanks stay, while
    // outside quotes "" stays as it is.
    EXPECT_EQ(SplitCommaText(u" a, \"b c\" ,d\"\"e,\"f\"\"g\""_s),
              (QStringList{u"a"_s, u"b c"_s, u"d\"\"e"_s, u"f\"g"_s}));
    // An empty item between commas is kept as a null string.
    EXPECT_EQ(SplitCommaText(u"a,,b"_s), (QStringList{u"a"_s, QString(), u"b"_s}));
}

} // namespace
} // namespace kestrix
