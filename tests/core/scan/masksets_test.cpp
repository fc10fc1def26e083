#include "core/base/languages.h"
#include "core/scan/editmask.h"
#include "core/scan/masksets.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

TEST(MaskSets, PartsOfALine) {
    struct Case {
        QString line, mask, description;
    };
    const std::vector<Case> cases{
        {u"Text Files | *.TXT;*.RTF"_s, u"*.TXT;*.RTF"_s, u"Text Files"_s},
        {u"a|b | *.X"_s, u"*.X"_s, u"a|b"_s},
        {u"*.PDF"_s, QString(), QString()},
        {u"Photos |"_s, QString(), QString()},
        {u"| *.GIF"_s, u"*.GIF"_s, QString()},
        {u"  Pics  |  *.PNG  "_s, u"*.PNG"_s, u"Pics"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskOfLine(c.line), c.mask) << c.line.toStdString();
        EXPECT_EQ(DescriptionOfLine(c.line), c.description) << c.line.toStdString();
    }
}

TEST(MaskSets, DefaultAndMusicLinesAsShipped) {
    ASSERT_EQ(DefaultMaskLines().size(), 9);
    EXPECT_EQ(DefaultMaskLines()[0], u"Adobe Acrobat Files | *.PDF"_s);
    EXPECT_TRUE(DefaultMaskLines()[1].contains(u";*.BZ2;*.BZ2;"_s));
    EXPECT_EQ(DefaultMaskLines()[6], u"Text Files | *.TXT;*.RTF"_s);
    ASSERT_EQ(MusicMaskLines().size(), 10);
    EXPECT_EQ(MusicMaskLines().front(), u"MPEG Audio Layer II | *.MP2"_s);
    EXPECT_EQ(MusicMaskLines().back(), u"iTunes | *.M4A"_s);
    EXPECT_EQ(JoinMaskParts({DefaultMaskLines()[0], DefaultMaskLines()[6]}), u"*.PDF|*.TXT;*.RTF"_s);
}

TEST(MaskSets, LoadingRepairsTheList) {
    test::TempTree dir;
    dir.write(u"include_masks.ini"_s, "Pictures | *.BMP;*.GIF\r\n" // renamed photo line
                                      "Archive Files | *.ZIP\r\n"  // keeps the archive default out
                                      "\r\n"
                                      "Everything | *.*\n"      // dropped
                                      "Bad | *.TXT;C:\\*.DOC\n" // dropped: backslash
                                      "Quoted | \"*.X\"\n"      // dropped: quote
                                      "Mine | *.K\xE4se\n");    // Latin-1 byte
    const QStringList lines = LoadMaskList(dir.path(u"include_masks.ini"_s));
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{u"Pictures | *.BMP;*.GIF"_s, u"Archive Files | *.ZIP"_s, u"Mine | *.Käse"_s}));
    EXPECT_TRUE(lines.contains(u"Photo Images | "_s + MaskOfLine(DefaultMaskLines()[2])));
    EXPECT_EQ(lines.filter(u"Archive Files |"_s).size(), 1);
    EXPECT_EQ(lines.size(), 3 + 8);
}

TEST(MaskSets, MissingFileGivesTheDefaults) {
    test::TempTree dir;
    EXPECT_EQ(LoadMaskList(dir.path(u"none.ini"_s)), DefaultMaskLines());
}

TEST(MaskSets, SavedListLeavesOutAnyFileAndReadsBack) {
    test::TempTree dir;
    const QString path = dir.path(u"exclude_masks.ini"_s);
    QStringList lines = DefaultMaskLines();
    lines << QString::fromUtf16(AnyFileLine) << u"Bücher | *.EPUB"_s;
    ASSERT_TRUE(SaveMaskList(path, lines));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.contains(u"*.*"_s));
    EXPECT_TRUE(text.endsWith(u"Bücher | *.EPUB\n"_s));
    EXPECT_EQ(LoadMaskList(path), lines.mid(0, 9) << u"Bücher | *.EPUB"_s);
}

TEST(EditMask, ComposesTheLine) {
    EXPECT_EQ(ComposeMaskLine(u" My|Docs "_s, u" *.DOC;*.ODT "_s), u"My_Docs | *.DOC;*.ODT"_s);
    EXPECT_EQ(ComposeMaskLine(u"|"_s, u"*.X"_s), u"_ | *.X"_s);
    EXPECT_EQ(ComposeMaskLine(u"  "_s, u"*.X"_s), u"*.X | *.X"_s); // its mask stays a mask
    const TMaskLineFields f = MaskLineFields(u"Web Files | *.HTM"_s);
    EXPECT_EQ(f.Mask, u"*.HTM"_s);
    EXPECT_EQ(f.Description, u"Web Files"_s);
}

TEST(EditMask, OkRulesAndTheErrorText) {
    EXPECT_FALSE(MaskEditOkEnabled(u"   "_s));
    EXPECT_TRUE(MaskEditOkEnabled(u" *.A"_s));
    EXPECT_FALSE(MaskEditError(u"*.TXT;*.R?F"_s));
    for (const QString& bad : {u"a\\b"_s, u"a/b"_s, u"C:"_s, u"\"x\""_s, u"<"_s, u">"_s, u"*.A|*.B"_s})
        EXPECT_TRUE(MaskEditError(bad)) << bad.toStdString();
    EXPECT_EQ(MaskEditError(u"a/b"_s),
              u"Please remove following symbols from the mask:\n\r \\ / : \" < > | "_s);
    EXPECT_EQ(EditMaskTexts(TEditMaskMode::mskAdd).Caption, u"Add File Mask"_s);
    EXPECT_EQ(EditMaskTexts(TEditMaskMode::mskAdd).OkButton, u"Add"_s);
    EXPECT_EQ(EditMaskTexts(TEditMaskMode::mskEdit).Caption, u"Edit File Mask"_s);
    EXPECT_EQ(EditMaskTexts(TEditMaskMode::mskEdit).OkButton, u"Save"_s);
}

} // namespace
} // namespace kestrix
