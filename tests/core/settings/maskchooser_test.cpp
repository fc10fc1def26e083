/*
 * Tests the mask chooser, whose "description | mask" lines come from the default lines, a shared
 * list file and, for include lists, an Any File line. Lines are ticked from the current mask text,
 * and accepting gives the chosen text and saves the list to the user folder. Music mode offers a
 * fixed list instead.
 */
#include "core/scan/masksets.h"
#include "core/settings/maskchooser.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

class MaskChooserTest : public ::testing::Test {
protected:
    TMaskChooser Open(bool exclude, const QString& text, TCompareMode mode = TCompareMode::cmCRC32) {
        return TMaskChooser(mode, exclude, folders, text);
    }
    int IndexOf(const TMaskChooser& c, const QString& description) {
        for (int i = 0; i < c.Count(); ++i)
            if (DescriptionOfLine(c.Line(i)) == description)
                return i;
        return -1;
    }
    QStringList Ticked(const TMaskChooser& c) {
        QStringList t;
        for (int i = 0; i < c.Count(); ++i)
            if (c.IsTicked(i))
                t << DescriptionOfLine(c.Line(i));
        return t;
    }

    test::TempTree dir;
    // Three fresh folders in the temporary tree, each with a trailing slash; the first serves as
    // the user folder that saves go to.
    TDataFolders folders{dir.mkdir(u"user"_s) + u'/', dir.mkdir(u"shared"_s) + u'/',
                         dir.mkdir(u"bin"_s) + u'/'};
};

TEST_F(MaskChooserTest, IncludeListIsSortedWithAnyFileAndTicksFromTheText) {
    // The " " and "*.NONE" pieces match no line, so they tick nothing and drop out of ChosenText.
    const TMaskChooser c = Open(false, u"*.PDF|*.TXT;*.RTF| |*.NONE"_s);
    EXPECT_EQ(c.Caption(), u"Select INCLUDE file masks"_s);
    ASSERT_EQ(c.Count(), 10);
    EXPECT_EQ(c.Line(0), u"Adobe Acrobat Files | *.PDF"_s);
    EXPECT_EQ(c.Line(1), u"Any File | *.*"_s);
    EXPECT_EQ(c.Line(3),
              u"MS Office Files | *.MDB;*.ADP;*.MDA;*.MDE;*.ADE;*.XL;*.XLA;*.XLS*;*.XLT;*.XLM;*.XLC;"
              "*.XLW;*.PPS;*.PPT*;*.DOC*;*.WRI"_s);
    EXPECT_EQ(Ticked(c), (QStringList{u"Adobe Acrobat Files"_s, u"Text Files"_s}));
    EXPECT_EQ(c.ChosenText(), u"*.PDF|*.TXT;*.RTF"_s);
}

TEST_F(MaskChooserTest, TickingComparesMaskPartsExactly) {
    // A piece ticks a line only when it equals that line's mask exactly, case and blanks included.
    // With nothing ticked, an include list cannot be accepted.
    EXPECT_TRUE(Ticked(Open(false, u"*.pdf| *.PDF"_s)).isEmpty()); // hand-made text: nothing ticked
    EXPECT_FALSE(Open(false, u"*.pdf"_s).OkEnabled());
    // Ticks read from the text are not made exclusive; only SetTicked clears Any File or the other
    // lines.
    EXPECT_EQ(Ticked(Open(false, u"*.*|*.PDF"_s)), (QStringList{u"Adobe Acrobat Files"_s, u"Any File"_s}));
}

TEST_F(MaskChooserTest, AnyFileAndTheOtherLinesExcludeEachOther) {
    TMaskChooser c = Open(false, u"*.PDF|*.TXT;*.RTF"_s);
    // Ticking Any File clears every other tick, and ticking another line clears Any File.
    c.SetTicked(IndexOf(c, u"Any File"_s), true);
    EXPECT_EQ(Ticked(c), QStringList{u"Any File"_s});
    c.SetTicked(IndexOf(c, u"Web Files"_s), true);
    c.SetTicked(IndexOf(c, u"Video Files"_s), true);
    EXPECT_EQ(Ticked(c), (QStringList{u"Video Files"_s, u"Web Files"_s}));
    c.SetTicked(IndexOf(c, u"Video Files"_s), false);
    c.SetTicked(IndexOf(c, u"Web Files"_s), false);
    EXPECT_FALSE(c.OkEnabled());
    // Accept gives nothing while the include list has no tick.
    EXPECT_FALSE(c.Accept());
}

TEST_F(MaskChooserTest, DeletedDefaultComesBackNextTime) {
    TMaskChooser c = Open(false, u"*.PDF"_s);
    c.RemoveLine(IndexOf(c, u"Photo Images"_s));
    c.ReplaceLine(IndexOf(c, u"Web Files"_s), u"Internet | *.HTML"_s);
    // Accept returns the ticked masks and writes the edited list to include_masks.ini in the user
    // folder.
    EXPECT_EQ(c.Accept(), u"*.PDF"_s);

    const QString saved = folders.UserDataFolder + u"include_masks.ini"_s;
    ASSERT_TRUE(QFileInfo::exists(saved));
    const QStringList onDisk = LoadMaskList(saved);
    EXPECT_TRUE(onDisk.contains(u"Internet | *.HTML"_s));
    EXPECT_TRUE(onDisk.contains(DefaultMaskLines()[2])); // Photo Images is back
    EXPECT_TRUE(onDisk.contains(DefaultMaskLines()[7])); // renaming Web Files does not stop it
    // The Any File line is not written, and defaults that were removed or renamed are added back
    // on saving.
    EXPECT_EQ(onDisk.filter(u"*.*"_s).size(), 0);
    EXPECT_GE(IndexOf(Open(false, QString()), u"Photo Images"_s), 0);
}

TEST_F(MaskChooserTest, RenamedDescriptionDoesNotStopTheDefault) {
    // A shared line with the Photo Images mask under another description does not take the
    // default's place, so both lines are offered.
    dir.write(u"shared/include_masks.ini"_s,
              QString(u"Pictures | "_s + MaskOfLine(DefaultMaskLines()[2])).toUtf8());
    const TMaskChooser c = Open(false, QString());
    EXPECT_GE(IndexOf(c, u"Pictures"_s), 0);
    EXPECT_GE(IndexOf(c, u"Photo Images"_s), 0);
}

TEST_F(MaskChooserTest, ListIsReadFromSharedAndWrittenToUser) {
    dir.write(u"shared/exclude_masks.ini"_s, "Temp | *.TMP\n");
    TMaskChooser c = Open(true, u"*.TMP"_s);
    EXPECT_EQ(c.Caption(), u"Select EXCLUDE file masks"_s);
    EXPECT_EQ(IndexOf(c, u"Any File"_s), -1);
    EXPECT_EQ(Ticked(c), QStringList{u"Temp"_s});
    c.SetTicked(IndexOf(c, u"Temp"_s), false);
    // An exclude list has no Any File line.
    EXPECT_TRUE(c.OkEnabled()); // exclude: OK with nothing ticked empties the text
    EXPECT_EQ(c.Accept(), QString());
    EXPECT_TRUE(QFileInfo::exists(folders.UserDataFolder + u"exclude_masks.ini"_s));
    EXPECT_TRUE(LoadMaskList(folders.UserDataFolder + u"exclude_masks.ini"_s).contains(u"Temp | *.TMP"_s));
}

TEST_F(MaskChooserTest, RestoreDefaultsTicksAnyFileForTheIncludeList) {
    TMaskChooser c = Open(false, u"*.PDF"_s);
    c.AddLine(u"Mine | *.M"_s);
    // Restoring drops added lines. An include list gets ten lines with Any File ticked, and an
    // exclude list gets nine with no tick.
    c.RestoreDefaults();
    EXPECT_EQ(c.Count(), 10);
    EXPECT_EQ(Ticked(c), QStringList{u"Any File"_s});
    TMaskChooser e = Open(true, u"*.PDF"_s);
    e.RestoreDefaults();
    EXPECT_EQ(e.Count(), 9);
    EXPECT_TRUE(Ticked(e).isEmpty());
}

TEST_F(MaskChooserTest, MusicModeOffersTheFixedLinesAndSavesNothing) {
    TMaskChooser c = Open(false, u"*.MP3|*.FLAC"_s, TCompareMode::cmMusicTags);
    EXPECT_FALSE(c.CanEditList());
    EXPECT_TRUE(c.Caption().isEmpty());
    ASSERT_EQ(c.Count(), 10);
    EXPECT_EQ(Ticked(c), (QStringList{u"Free Lossless Audio Codec"_s, u"MPEG Audio Layer III"_s}));
    EXPECT_EQ(c.Accept(), u"*.FLAC|*.MP3"_s); // list order, which is sorted
    EXPECT_FALSE(QFileInfo::exists(folders.UserDataFolder + u"include_masks.ini"_s));
}

TEST_F(MaskChooserTest, StoredTextFollowsTheMode) {
    TKestrixSettings s;
    // The music choice goes to MusicFileTypes, while other modes keep include and exclude text in
    // their own keys.
    StoreMaskChoice(s, TCompareMode::cmMusicTags, false, u"*.MP3"_s);
    StoreMaskChoice(s, TCompareMode::cmFileName, false, u"*.PDF"_s);
    StoreMaskChoice(s, TCompareMode::cmFileName, true, u"*.TMP"_s);
    EXPECT_EQ(s.MusicFileTypes, u"*.MP3"_s);
    EXPECT_EQ(s.FileTypes, u"*.PDF"_s);
    EXPECT_EQ(s.ExcludeFileTypes, u"*.TMP"_s);
}

} // namespace
} // namespace kestrix
