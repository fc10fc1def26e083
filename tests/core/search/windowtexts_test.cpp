/*
 * Tests the status-bar and window text formats, turning paths and command-line items into folder
 * entries, and the filter on characters typed into size fields.
 */
#include "core/base/sizeeditrules.h"
#include "core/scan/folderentries.h"
#include "core/search/windowtexts.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

TEST(WindowTexts, ElapsedTimeKeepsTwoDigitsPerPart) {
    // Input is milliseconds and each part is truncated, so 999 ms is still zero and 3661000 is 1 h
    // 1 min 1 s.
    EXPECT_EQ(ElapsedTimeText(0), u"00:00:00");
    EXPECT_EQ(ElapsedTimeText(999), u"00:00:00");
    EXPECT_EQ(ElapsedTimeText(3661000), u"01:01:01");
    EXPECT_EQ(ElapsedTimeText(59 * 60000 + 59999), u"00:59:59");
    EXPECT_EQ(ElapsedTimeText(123LL * 3600000 + 5000), u"23:00:05") << "hours keep their last two digits";
}

TEST(WindowTexts, StatusAndPanelTexts) {
    // The template's %s and %d are filled in, and a blank is put in front.
    EXPECT_EQ(ScanStatusText(u"Status: Scan \"%s\"...  %d Files"_s, u"/home/"_s, 1234),
              u" Status: Scan \"/home/\"...  1234 Files");
    EXPECT_EQ(CompareStatusText(u"Status: Comparing"_s, u"/a/b.txt"_s), u" Status: Comparing \"/a/b.txt\"");
    EXPECT_EQ(StatusPanelText("StatusWaiting"), u" Status: Waiting");
    EXPECT_EQ(VersionPanelText(u"1.2.3.4"_s), u" Version: 1.2.3.4");
    EXPECT_EQ(MusicModePanelText(TCompareMode::cmMusicTags), u" Music Tag Mode: ON  ");
    EXPECT_EQ(MusicModePanelText(TCompareMode::cmCRC32), u" Music Tag Mode: OFF  ");
    EXPECT_EQ(FolderTabCaptions(false).First, u"  Include to Scan  ");
    EXPECT_EQ(FolderTabCaptions(false).Second, u"  Exclude from Scan  ");
    EXPECT_EQ(FolderTabCaptions(true).First, u"  Master  ");
    EXPECT_EQ(FolderTabCaptions(true).Second, u"  Search Range  ");
}

TEST(FolderEntries, OnlyExistingFoldersWithOneTrailingSlash) {
    test::TempTree tree;
    const QString folder = tree.mkdir(u"photos"_s);
    const QString file = tree.write(u"photos/a.jpg"_s, "x");
    // Entries end in exactly one slash: repeated slashes collapse and the root stays "/".
    EXPECT_EQ(ExistingFolderEntry(folder), folder + u'/');
    EXPECT_EQ(ExistingFolderEntry(folder + u"//"_s), folder + u'/');
    EXPECT_EQ(ExistingFolderEntry(u"/"_s), u"/");
    EXPECT_FALSE(ExistingFolderEntry(file));
    EXPECT_FALSE(ExistingFolderEntry(tree.path(u"missing"_s)));
    EXPECT_FALSE(ExistingFolderEntry(u"  "_s));

    // An existing file goes to Missing, while "--flag" and the empty item are dropped without a
    // trace.
    const TFolderArguments arguments = FolderArguments({folder, file, u"--flag"_s, tree.path(), u""_s});
    EXPECT_EQ(arguments.Folders, (QStringList{folder + u'/', tree.root()}));
    EXPECT_EQ(arguments.Missing, QStringList{file});
    EXPECT_EQ(DroppedItemFolder(file), folder + u'/') << "a dropped file stands for its folder";
    EXPECT_EQ(DroppedItemFolder(folder), folder + u'/');
    EXPECT_FALSE(DroppedItemFolder(tree.path(u"gone/x.txt"_s)));
    EXPECT_EQ(WithTrailingSlashes({u"/a"_s, u"/b/"_s}), (QStringList{u"/a/"_s, u"/b/"_s}));
}

TEST(SizeEditChar, SeparatorsDigitsAndRefusals) {
    QString text;
    // Trace: "1" is taken, "," becomes the separator ".", "5" is taken, the second "," is refused
    // because the text already holds a separator, and "x" is refused.
    for (QChar typed : u"1,5,x"_s) {
        if (const auto c = SizeEditChar(typed, text, u'.'))
            text += *c;
    }
    EXPECT_EQ(text, u"1.5") << "a comma becomes the separator, a second one and letters are refused";
    // The typed mark is replaced by the separator passed in, here ",".
    EXPECT_EQ(SizeEditChar(u'.', u"3"_s, u','), QChar(u','));
    EXPECT_FALSE(SizeEditChar(u'-', u""_s, u'.'));
    EXPECT_FALSE(SizeEditChar(u' ', u""_s, u'.'));
}

} // namespace
} // namespace kestrix
