#include "core/settings/settingsform.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// Every box of the dialog's table loads its own setting and writes back that one alone: two boxes
// on one setting, or a box left out of a direction, shows here.
TEST(SettingsForm, EveryBoxShowsItsSettingAndWritesItBackAlone) {
    for (const TSettingsBox& box : SettingsFormBoxes()) {
        for (bool stored : {false, true}) {
            SCOPED_TRACE(std::string(box.Control) + (stored ? " on" : " off"));
            TKestrixSettings s;
            s.*box.Setting = stored;
            TSettingsFormValues v = SettingsFormValues(s);
            EXPECT_EQ(v.*box.Value, stored != box.Inverse);

            // Flipping only this box changes only this setting.
            v.*box.Value = !(v.*box.Value);
            TKestrixSettings written = s;
            StoreSettingsFormValues(v, written);
            TKestrixSettings expected = s;
            expected.*box.Setting = !stored;
            EXPECT_EQ(written, expected);
        }
    }
}

// The two boxes that say the opposite of their setting.
TEST(SettingsForm, HiddenFilesAndExifBoxesShowTheOppositeOfTheirSetting) {
    TKestrixSettings s;
    s.SkipHiddenFiles = true;
    s.ExcludeEXIFTags = false;
    const TSettingsFormValues v = SettingsFormValues(s);
    EXPECT_FALSE(v.IncludeHidden);
    EXPECT_TRUE(v.IncludeExifTags);
}

TEST(SettingsForm, LogEventsMusicTagsAndEmailFieldsMapToTheirBits) {
    TKestrixSettings s;
    s.LogEventMask = BaseLogEventMask | (1u << 3) | (1u << 9); // File Found, File Deleted
    s.CompareColumns = ColumnBit(TKSXColumn::ecTagAlbum) | ColumnBit(TKSXColumn::ecTagBitRate);
    s.OutlookOptions = 0b0010'0011; // Subfolders, Case Sensitive, Received Date
    const TSettingsFormValues v = SettingsFormValues(s);
    EXPECT_EQ(v.LogEvents, (std::array<bool, 7>{true, false, false, false, false, false, true}));
    EXPECT_EQ(v.MusicTags, (std::array<bool, 8>{false, false, true, false, false, false, false, true}));
    EXPECT_EQ(v.EmailFields, (std::array<bool, 8>{false, false, false, true, false, false, true, true}));
    TKestrixSettings back = s;
    StoreSettingsFormValues(v, back);
    EXPECT_EQ(back, s);
}

TEST(SettingsForm, AnEmailSetWithoutAFieldBecomesTheDefaultSet) {
    struct Case {
        std::array<bool, 8> Boxes;
        int Expected;
    };
    const Case cases[] = {
        {{false, false, false, false, false, false, false, false}, 221},
        {{false, false, false, false, false, false, true, true}, 221}, // Subfolders + Case only
        {{false, false, false, true, false, false, false, false}, 0b0010'0000},
        {{true, true, true, false, true, true, true, false}, 221},
    };
    for (const Case& c : cases) {
        TKestrixSettings s;
        TSettingsFormValues v = SettingsFormValues(s);
        v.EmailFields = c.Boxes;
        StoreSettingsFormValues(v, s);
        EXPECT_EQ(s.OutlookOptions, c.Expected);
    }
}

TEST(SettingsForm, FileNameLengthLoadsOnlyWhenItLimitsAndValidatesAsTyped) {
    struct Load {
        bool Limit;
        int Length;
        bool Box;
        QString Text;
    };
    for (const Load& l : {Load{true, 20, true, u"20"_s}, Load{true, 0, false, QString()},
                          Load{false, 12, false, QString()}}) {
        TKestrixSettings s;
        s.LimitFileNameLen = l.Limit;
        s.MaxFileNameLen = l.Length;
        const TSettingsFormValues v = SettingsFormValues(s);
        EXPECT_EQ(v.LimitFileNameLen, l.Box);
        EXPECT_EQ(v.FileNameLenText, l.Text);
    }

    struct Check {
        QString Text;
        bool Refused;
        int Stored;
    };
    const Check checks[] = {{u"0"_s, true, 0},    {u"-3"_s, true, 0},   {u"abc"_s, true, 0},
                            {QString(), true, 0}, {u" 7 "_s, false, 7}, {u"2"_s, false, 2}};
    for (const Check& c : checks) {
        SCOPED_TRACE(c.Text.toStdString());
        TSettingsFormValues v = SettingsFormValues(TKestrixSettings{});
        v.CompareMode = TCompareMode::cmFileName;
        v.LimitFileNameLen = true;
        v.FileNameLenText = c.Text;
        const auto error = ValidateSettingsForm(v);
        ASSERT_EQ(error.has_value(), c.Refused);
        if (error) {
            EXPECT_EQ(error->Page, TSettingsPage::spPreferences);
            EXPECT_EQ(error->Message, u"'"_s + c.Text + u"' is not a valid integer value"_s);
        }
        TKestrixSettings s;
        StoreSettingsFormValues(v, s);
        EXPECT_EQ(s.LimitFileNameLen, !c.Refused);
        EXPECT_EQ(s.MaxFileNameLen, c.Stored);
    }
    // An unchecked box is never refused, whatever the edit holds.
    TSettingsFormValues v;
    v.FileNameLenText = u"abc"_s;
    EXPECT_FALSE(ValidateSettingsForm(v));
}

TEST(SettingsForm, MusicModeNeedsATagAndWarnsOnlyWhenEntered) {
    TSettingsFormValues v = SettingsFormValues(TKestrixSettings{});
    v.CompareMode = TCompareMode::cmMusicTags;
    v.MusicTags = {};
    const auto error = ValidateSettingsForm(v);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Page, TSettingsPage::spMusicTags);
    EXPECT_EQ(error->Message, u"Please select at least one music tag."_s);
    // The length check comes first.
    v.LimitFileNameLen = true;
    EXPECT_EQ(ValidateSettingsForm(v)->Page, TSettingsPage::spPreferences);

    struct Notice {
        TCompareMode Stored;
        bool Disabled;
        TCompareMode Chosen;
        bool Shows;
    };
    using enum TCompareMode;
    for (const Notice& n :
         {Notice{cmCRC32, false, cmMusicTags, true}, Notice{cmCRC32, true, cmMusicTags, false},
          Notice{cmMusicTags, false, cmMusicTags, false}, Notice{cmCRC32, false, cmFileName, false}}) {
        TKestrixSettings stored;
        stored.CompareMode = n.Stored;
        stored.DisableMusicModeWarning = n.Disabled;
        TSettingsFormValues chosen = SettingsFormValues(stored);
        chosen.CompareMode = n.Chosen;
        EXPECT_EQ(ShowsMusicModeNotice(chosen, stored), n.Shows);
    }
}

TEST(SettingsForm, ControlsFollowModeLoggingAndWhatIsAvailable) {
    using enum TCompareMode;
    struct Case {
        TCompareMode Mode;
        bool Logging;
        bool AutoDelete;
        bool Limit;
        TSettingsFormContext Context;
        TSettingsFormEnabling Expected;
    };
    // Fields: Filename, Exif, Extension, Size, LimitBox, LimitEdit, Events, AutoDelete, Days,
    // MusicMode, MusicPage, EmailMode, EmailPage, FileScanOptions, PictureSimilarity.
    const Case cases[] = {
        {cmCRC32,
         false,
         true,
         true,
         {false, false},
         {true, true, false, false, false, false, false, false, false, false, false, false, false, true}},
        {cmByteByByte,
         true,
         false,
         false,
         {true, false},
         {true, true, false, false, false, false, true, true, false, true, false, false, false, true}},
        {cmFileName,
         true,
         true,
         false,
         {true, true},
         {false, false, true, true, true, false, true, true, true, true, false, true, false, true}},
        {cmFileName,
         false,
         true,
         true,
         {false, false},
         {false, false, true, true, true, true, false, false, false, false, false, false, false, true}},
        {cmMusicTags,
         false,
         false,
         false,
         {true, false},
         {false, false, false, false, false, false, false, false, false, true, true, false, false, true}},
        {cmOutlook,
         false,
         false,
         false,
         {false, true},
         {false, false, false, false, false, false, false, false, false, false, false, true, true, false}},
        {cmPictures,
         false,
         false,
         false,
         {true, true},
         {false, false, false, false, false, false, false, false, false, true, false, true, false, true,
          true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        TSettingsFormValues v;
        v.CompareMode = c.Mode;
        v.EnableLogging = c.Logging;
        v.AutoDeleteLogFiles = c.AutoDelete;
        v.LimitFileNameLen = c.Limit;
        EXPECT_EQ(SettingsFormEnabling(v, c.Context), c.Expected);
    }
}

TEST(SettingsForm, RestoreDefaultsKeepsLanguageAndLogFolderAndStoresTheDefaults) {
    TKestrixSettings s;
    s.LangID = 0x0407;
    s.LogDirectory = u"/var/log/mine/"_s;
    s.CompareMode = TCompareMode::cmFileName;
    s.LoggingEnabled = true;
    s.LogEventMask = 0xFFFF;
    s.CompareColumns = ColumnBit(TKSXColumn::ecTagYear);
    s.OutlookOptions = 0b1000'0000;
    s.EnableWizard = true;
    s.SourceTarget = true;
    s.ExcludeEXIFTags = false;
    s.LimitFileNameLen = true;
    s.MaxFileNameLen = 4;
    s.DaysToKeepLogFiles = 30;
    s.DisableMusicModeWarning = true;
    s.LoggingDisableWarning = true;
    const TSettingsFormValues restored = RestoreDefaultValues(SettingsFormValues(s));
    EXPECT_EQ(restored.LangID, 0x0407);
    EXPECT_EQ(restored.LogDirectory, u"/var/log/mine/"_s);

    TKestrixSettings written = s;
    StoreSettingsFormValues(restored, written);
    EXPECT_EQ(written.CompareMode, TCompareMode::cmCRC32);
    EXPECT_FALSE(written.LoggingEnabled);
    EXPECT_EQ(written.LogEventMask, BaseLogEventMask);
    EXPECT_EQ(written.CompareColumns, DefaultMusicCompareColumns);
    EXPECT_EQ(written.OutlookOptions, DefaultOutlookOptions);
    EXPECT_FALSE(written.EnableWizard);
    EXPECT_FALSE(written.SourceTarget);
    EXPECT_TRUE(written.ExcludeEXIFTags);
    EXPECT_FALSE(written.LimitFileNameLen);
    EXPECT_EQ(written.MaxFileNameLen, 0);
    EXPECT_EQ(written.DaysToKeepLogFiles, 7);
    EXPECT_TRUE(written.CompareFileExt);
    EXPECT_FALSE(written.CompareFileNames);
    EXPECT_TRUE(written.SkipHiddenFiles);
    EXPECT_TRUE(written.DisableMusicModeWarning); // the notice flags are not the dialog's to reset
    EXPECT_TRUE(written.LoggingDisableWarning);
}

TEST(SettingsForm, ChangesTellTheMainWindowWhatToApply) {
    using enum TCompareMode;
    TKestrixSettings before;
    before.CompareMode = cmCRC32;
    before.FileTypes = u"*.TXT"_s;
    before.MaximizeOnStartup = false;

    TKestrixSettings toMusic = before;
    toMusic.CompareMode = cmMusicTags;
    toMusic.MaximizeOnStartup = true;
    TSettingsChanges c = SettingsChanges(before, toMusic);
    EXPECT_TRUE(c.CompareModeChanged);
    EXPECT_TRUE(c.MaximizeNow);
    EXPECT_EQ(c.IncludeMasks, before.MusicFileTypes);
    EXPECT_EQ(SettingsChanges(toMusic, before).IncludeMasks, u"*.TXT"_s);

    TKestrixSettings toNames = before;
    toNames.CompareMode = cmFileName;
    toNames.SourceTarget = true;
    c = SettingsChanges(before, toNames);
    EXPECT_TRUE(c.CompareModeChanged);
    EXPECT_TRUE(c.MasterSelectModeChanged);
    EXPECT_FALSE(c.MaximizeNow);
    EXPECT_FALSE(c.IncludeMasks); // the mask edit keeps what it shows

    // Picture mode keeps masks of its own, also beside music-tag mode.
    TKestrixSettings toPictures = before;
    toPictures.CompareMode = cmPictures;
    EXPECT_EQ(SettingsChanges(before, toPictures).IncludeMasks, before.PictureFileTypes);
    EXPECT_EQ(SettingsChanges(toPictures, before).IncludeMasks, u"*.TXT"_s);
    EXPECT_EQ(SettingsChanges(toMusic, toPictures).IncludeMasks, before.PictureFileTypes);
}

TEST(SettingsForm, SimilarityLoadsAndStoresWithinItsRange) {
    TKestrixSettings s;
    s.PictureSimilarity = 9;
    TSettingsFormValues v = SettingsFormValues(s);
    EXPECT_EQ(v.PictureSimilarity, 9);
    EXPECT_EQ(RestoreDefaultValues(v).PictureSimilarity, DefaultPictureSimilarity);
    for (const auto& [given, stored] : {std::pair{1, 1}, {10, 10}, {0, 1}, {11, 10}, {4, 4}}) {
        v.PictureSimilarity = given;
        StoreSettingsFormValues(v, s);
        EXPECT_EQ(s.PictureSimilarity, stored) << given;
    }
}

TEST(SettingsForm, LayoutWithoutChecksumDropsOnlyTagFive) {
    EXPECT_EQ(LayoutWithoutChecksum(u"0:200,5:50,1:250"_s), u"0:200,1:250"_s);
    EXPECT_EQ(LayoutWithoutChecksum(u"1:250,0:200"_s), u"1:250,0:200"_s);
    EXPECT_EQ(LayoutWithoutChecksum(QString()), QString());
}

} // namespace
} // namespace kestrix
