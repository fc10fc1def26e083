/*
 * Tests reading and writing the settings file, a UTF-16 INI parsed into TKestrixSettings. Each key
 * has its own default and range check, and unusable sizes and timeouts are named in notes. Saving
 * goes through a rename, keeps unknown sections and comments, and gives no rights to group or
 * others.
 */
#include "core/base/folderlistvalue.h"
#include "core/settings/settingsfile.h"
#include "core/tools/toolsettings.h"
#include "support/tempdir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// Builds file bytes in the form a saved file takes: the little-endian byte-order mark, then each
// UTF-16 code unit low byte first.
QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Gives empty bytes on a missing or unreadable file, so a failed read shows up as a mismatch.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The language given here becomes LangID when the file sets none, and the user folder is where the
// default log folder is placed.
TSettingsReadContext Context(bool tagEngine = true) {
    TSettingsReadContext c;
    c.CurrentLangID = 0x0409;
    c.TagEngineAvailable = tagEngine;
    c.UserDataFolder = u"/home/u/.local/share/Kestrix/"_s;
    return c;
}

// Parses the text in memory, with no file on disk.
TKestrixSettings ReadText(const QString& text, bool tagEngine = true) {
    TKestrixSettings s;
    ReadSettings(TIniFile::FromBytes(Utf16File(text)), s, Context(tagEngine));
    return s;
}

TEST(SettingsFile, MissingFileGivesTheTableDefaults) {
    test::TempTree dir;
    // A missing file gives the settings table's defaults, which in places differ from the built-in
    // member values shown in SaveStateOffKeepsBuiltInsOfTheStateSections.
    const TKestrixSettings s = LoadSettingsFile(dir.path(u"none.ini"_s), Context());
    EXPECT_TRUE(s.SaveState);
    EXPECT_EQ(s.CompareMode, TCompareMode::cmCRC32); // the table's 0, not the built-in byte-by-byte
    EXPECT_TRUE(s.CompareFileExt);
    EXPECT_FALSE(s.ExcludeEXIFTags);
    EXPECT_EQ(s.CompareColumns, DefaultMusicCompareColumns);
    EXPECT_EQ(s.OutlookOptions, 221);
    EXPECT_EQ(s.LogEventMask, 0x0407);
    // The log folder defaults to Log inside the context's user data folder.
    EXPECT_EQ(s.LogDirectory, u"/home/u/.local/share/Kestrix/Log"_s);
    EXPECT_EQ(s.FileTypes, u"*.*"_s);
    EXPECT_EQ(s.MusicFileTypes, u"*.MP2|*.MP3|*.MP3PRO|*.WMA|*.OGG|*.FLAC|*.RA|*.RM|*.MP4|*.M4A"_s);
    EXPECT_EQ(s.MinSize, (TSizeLimitSetting{false, u"0"_s, 1}));
    EXPECT_EQ(s.QuickTipIndex, -1);
    EXPECT_EQ(s.LangID, 0x0409);
}

TEST(SettingsFile, EdgeCasesOfSingleKeys) {
    struct Case {
        const char* text;
        std::function<bool(const TKestrixSettings&)> holds;
    };
    const auto col = [](TKSXColumn c) {
        return ColumnBit(c);
    };
    const std::vector<Case> cases{
        {"[FileSize Options]\nMaxSizeUnit=3",
         [](auto& s) {
             return s.MaxSize.Unit == 3;
         }},
        {"[FileSize Options]\nMaxSizeUnit=7",
         [](auto& s) {
             // A unit out of range, here 7 or -1, falls back to 1, while 3 is kept.
             return s.MaxSize.Unit == 1;
         }},
        {"[FileSize Options]\nMinSizeUnit=-1",
         [](auto& s) {
             return s.MinSize.Unit == 1;
         }},
        {"[MusicTagMode]\nCompareColumns=0",
         [](auto& s) {
             return s.CompareColumns == DefaultMusicCompareColumns;
         }},
        {"[MusicTagMode]\nCompareColumns=4",
         [&](auto& s) {
             // CompareColumns is a bit mask of tag columns: 4 is the album bit and 129 the title
             // and bit-rate bits, while 0 and 256 give the default.
             return s.CompareColumns == col(TKSXColumn::ecTagAlbum);
         }},
        {"[MusicTagMode]\nCompareColumns=129",
         [&](auto& s) {
             return s.CompareColumns == (col(TKSXColumn::ecTagTitle) | col(TKSXColumn::ecTagBitRate));
         }},
        {"[MusicTagMode]\nCompareColumns=256",
         [](auto& s) {
             return s.CompareColumns == DefaultMusicCompareColumns;
         }},
        {"[EmailScan]\nOutlookOptions=3",
         [](auto& s) {
             // OutlookOptions 3 and -7 are replaced by 221, while 5 is kept.
             return s.OutlookOptions == 221;
         }},
        {"[EmailScan]\nOutlookOptions=5",
         [](auto& s) {
             return s.OutlookOptions == 5;
         }},
        {"[EmailScan]\nOutlookOptions=-7",
         [](auto& s) {
             return s.OutlookOptions == 221;
         }},
        {"[Logging]\nDaysToKeepLogFiles=0",
         [](auto& s) {
             // Zero days to keep gives the default of 7.
             return s.DaysToKeepLogFiles == 7;
         }},
        {"[Logging]\nDaysToKeepLogFiles=30",
         [](auto& s) {
             return s.DaysToKeepLogFiles == 30;
         }},
        {"[Logging]\nLogDirectory=/var/log/k",
         [](auto& s) {
             return s.LogDirectory == u"/var/log/k"_s;
         }},
        {"[Logging]\nFileFound=1\nFileDeleted=1\nFolderSkipped=0",
         [](auto& s) {
             // Each logging key sets or clears its own bit on top of the default mask 0x0407; here
             // bits 3 and 9 are added.
             return s.LogEventMask == (0x0407 | 1 << 3 | 1 << 9);
         }},
        {"[Compare Mode]\nCompareMode=2",
         [](auto& s) {
             return s.CompareMode == TCompareMode::cmFileName;
         }},
        {"[Compare Mode]\nCompareMode=6",
         [](auto& s) {
             // An unknown compare mode gives the table default, CRC32.
             return s.CompareMode == TCompareMode::cmCRC32;
         }},
        {"[Compare Mode]\nCompareMode=3",
         [](auto& s) {
             return s.CompareMode == TCompareMode::cmMusicTags;
         }},
        {"[Compare Mode]\nLimitFileNameLen=1\nMaxFileNameLen=0",
         [](auto& s) {
             // A maximum length of zero turns the length limit off.
             return !s.LimitFileNameLen;
         }},
        {"[Compare Mode]\nLimitFileNameLen=1\nMaxFileNameLen=8",
         [](auto& s) {
             return s.LimitFileNameLen && s.MaxFileNameLen == 8;
         }},
        {"[Compare Mode]\nIoDepth=4",
         [](auto& s) {
             return s.IoDepth == 4;
         }},
        {"[Compare Mode]\nIoDepth=-3",
         [](auto& s) {
             // Depths of -3 and 257 both give 0.
             return s.IoDepth == 0;
         }},
        {"[Compare Mode]\nIoDepth=257",
         [](auto& s) {
             return s.IoDepth == 0;
         }},
        {"[Compare Mode]\nSimilarity=9",
         [](auto& s) {
             return s.PictureSimilarity == 9;
         }},
        {"[Compare Mode]\nSimilarity=0",
         [](auto& s) {
             // Similarity 0 gives the default similarity.
             return s.PictureSimilarity == DefaultPictureSimilarity;
         }},
        {"[Compare Mode]\nCompareMode=5",
         [](auto& s) {
             return s.CompareMode == TCompareMode::cmPictures;
         }},
        {"[PictureMode]\nListColumns=18:64,0:200",
         [](auto& s) {
             // Picture columns are kept in their own key and chosen only for picture mode.
             return s.PictureListColumns == u"18:64,0:200"_s &&
                    StoredListColumns(s, TCompareMode::cmPictures) == s.PictureListColumns &&
                    StoredListColumns(s, TCompareMode::cmCRC32) != s.PictureListColumns;
         }},
        {"[Masks]\nPictureFileTypes=*.jpg",
         [](auto& s) {
             return s.PictureFileTypes == u"*.jpg"_s &&
                    StoredIncludeMasks(s, TCompareMode::cmPictures) == s.PictureFileTypes;
         }},
        {"[Main]\nShowQuickTips=5",
         [](auto& s) {
             // Any nonzero number turns quick tips on.
             return s.ShowQuickTips;
         }},
        {"[Main]\nShowQuickTips=0",
         [](auto& s) {
             return !s.ShowQuickTips;
         }},
        // A value that is not a number gives the key's default.
        {"[Main]\nQuickTipIndex=abc\nShowQuickTips=yes",
         [](auto& s) {
             return s.QuickTipIndex == -1 && s.ShowQuickTips;
         }},
        {"[Logging]\nDaysToKeepLogFiles=ten",
         [](auto& s) {
             return s.DaysToKeepLogFiles == 7;
         }},
        {"[FileSize Options]\nMinSize=lots\nMinSizeUnit=x",
         [](auto& s) {
             // Unreadable size text and unit give "0" and unit 1.
             return s.MinSize.Text == u"0"_s && s.MinSize.Unit == 1;
         }},
        {"[FileSize Options]\nMinSize=1.5\nMinSizeEnable=1",
         [](auto& s) {
             return s.MinSize.Text == u"1.5"_s && s.MinSize.Enable;
         }},
        {"[compare mode]\ncomparemode=1",
         [](auto& s) {
             // Section and key names match without regard to case.
             return s.CompareMode == TCompareMode::cmByteByByte;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(ReadText(QString::fromUtf8(c.text)))) << c.text;
}

TEST(SettingsFile, MusicModeFallsBackWithoutTagEngine) {
    // Without the tag engine, music mode falls back to CRC32; Outlook mode, 4, is not affected.
    EXPECT_EQ(ReadText(u"[Compare Mode]\nCompareMode=3"_s, false).CompareMode, TCompareMode::cmCRC32);
    EXPECT_EQ(ReadText(u"[Compare Mode]\nCompareMode=4"_s, false).CompareMode, TCompareMode::cmOutlook);
}

TEST(SettingsFile, SaveStateOffKeepsBuiltInsOfTheStateSections) {
    // With SaveState=0, LangID and the main list columns are still read. Masks, compare mode and
    // folder lists keep the built-in values: byte-by-byte compare and ExcludeEXIFTags on, unlike
    // the table defaults of the missing-file test.
    const TKestrixSettings s = ReadText(u"[Main]\nSaveState=0\nLangID=1031\nListColumns=1:80,0:100\n"
                                        "[Masks]\nFileTypes=*.PDF\n[Compare Mode]\nCompareMode=2\n"
                                        "[Directories]\nLines="_s +
                                        EncodeFolderListValue({u"/data/"_s}));
    EXPECT_EQ(s.LangID, 1031);
    EXPECT_EQ(s.ListColumns, u"1:80,0:100"_s);
    EXPECT_EQ(s.CompareMode, TCompareMode::cmByteByByte);
    EXPECT_EQ(s.FileTypes, u"*.*"_s);
    EXPECT_TRUE(s.Directories.isEmpty());
    EXPECT_TRUE(s.ExcludeEXIFTags);
}

TEST(SettingsFile, SaveStateOffDropsFolderListsOfTheRunButKeepsLanguageAndLayouts) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    TKestrixSettings first;
    first.SaveState = false;
    first.LangID = 1031;
    first.MusicListColumns = u"0:120,6:200"_s;
    first.Directories = {u"/home/u/Photos/"_s};
    ASSERT_TRUE(SaveSettingsFile(path, first));

    // After a round through the file with SaveState off, the folders are gone while the language
    // and column layouts remain.
    const TKestrixSettings next = LoadSettingsFile(path, Context());
    EXPECT_EQ(next.LangID, 1031);
    EXPECT_EQ(next.MusicListColumns, u"0:120,6:200"_s);
    EXPECT_TRUE(next.Directories.isEmpty());
    EXPECT_FALSE(next.SaveState);
}

TEST(SettingsFile, RoundTripKeepsUnknownSectionsAndKeys) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    // CRLF line ends, a comment, an unknown key and an unknown section are written beforehand to
    // see them survive a save.
    dir.write(u"Kestrix.ini"_s,
              Utf16File(u"[Main]\r\nLangID=1031\r\nFuture=yes\r\n; note\r\n"
                        "[Plugins]\r\nColour=blue\r\n[Compare Mode]\r\nCompareMode=2\r\n"_s));
    TKestrixSettings s = LoadSettingsFile(path, Context());
    s.QuickTipIndex = 3;
    // Folder names with a non-ASCII letter and a blank exercise the folder-list encoding.
    s.Directories = {u"/home/u/Müsik/"_s, u"/srv/a b/"_s};
    s.MinSize = {true, u"2.25"_s, 2};
    ASSERT_TRUE(SaveSettingsFile(path, s));

    const QByteArray bytes = ReadAll(path);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const TIniFile ini = TIniFile::FromBytes(bytes);
    EXPECT_EQ(ini.Value(u"Main"_s, u"Future"_s), u"yes"_s);
    EXPECT_EQ(ini.Value(u"Plugins"_s, u"Colour"_s), u"blue"_s);
    EXPECT_EQ(ini.Value(u"Main"_s, u"QuickTipIndex"_s), u"3"_s);
    EXPECT_EQ(ini.Value(u"FileSize Options"_s, u"MinSize"_s), u"2.25"_s);
    // The comment line, CRLF included, is found in the text decoded past the two-byte mark.
    EXPECT_TRUE(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
            .contains(u"; note\r\n"_s));

    const TKestrixSettings again = LoadSettingsFile(path, Context());
    EXPECT_EQ(again, s);
}

// A size that is not a usable number leaves its limit at the default (off) and is named; a
// usable one is taken as it is.
TEST(SettingsFile, SizesThatAreNoUsableNumberKeepTheDefaultAndAreNamed) {
    // 309 nines, like 1e400, lie beyond the range of a double.
    const QString digits309 = u"9"_s.repeated(309);
    for (const QString& value : {u"inf"_s, u"-inf"_s, u"nan"_s, u"1e400"_s, digits309, u"-5"_s, u"lots"_s}) {
        for (const QString& key : {u"MinSize"_s, u"MaxSize"_s}) {
            TKestrixSettings s;
            QStringList notes;
            ReadSettings(TIniFile::FromBytes(Utf16File(
                             u"[FileSize Options]\n%1=%2\n%1Enable=1\n%1Unit=2\n"_s.arg(key, value))),
                         s, Context(), &notes);
            // For either key, a bad value resets the whole limit, enable flag and unit included,
            // to the default, and adds exactly one note.
            const TSizeLimitSetting& limit = key == u"MinSize" ? s.MinSize : s.MaxSize;
            // Only the first 20 characters go into the failure text, so the 309 digits do not
            // flood it.
            EXPECT_EQ(limit, TSizeLimitSetting{}) << key.toStdString() << "=" << value.left(20).toStdString();
            ASSERT_EQ(notes.size(), 1) << key.toStdString() << "=" << value.left(20).toStdString();
            EXPECT_TRUE(
                notes[0].startsWith(u"The setting %1 in [FileSize Options] is not a usable size"_s.arg(key)))
                << notes[0].toStdString();
        }
    }
    TKestrixSettings s;
    QStringList notes;
    // A usable max with no unit key keeps unit 1, and a min of 0 counts as usable, so no note is
    // made.
    ReadSettings(
        TIniFile::FromBytes(Utf16File(u"[FileSize Options]\nMaxSize=1.5\nMaxSizeEnable=1\nMinSize=0\n"_s)), s,
        Context(), &notes);
    EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString();
    EXPECT_EQ(s.MaxSize, (TSizeLimitSetting{true, u"1.5"_s, 1}));
}

TEST(SettingsFile, UnconvertibleSizeTextLeavesTheStoredNumber) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    dir.write(u"Kestrix.ini"_s, Utf16File(u"[FileSize Options]\r\nMaxSize=12\r\n"_s));
    TKestrixSettings s = LoadSettingsFile(path, Context());
    // Text that is no number cannot be written, so the save leaves MaxSize at 12 from the earlier
    // file.
    s.MaxSize.Text = u"12x"_s;
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(TIniFile::FromBytes(ReadAll(path)).Value(u"FileSize Options"_s, u"MaxSize"_s), u"12"_s);
}

// Rename function handed to SaveSettingsFile; it fails with errno set to EIO.
int FailingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}

TEST(SettingsFile, FailedRenameLeavesTheOldFileAndNoTemporaryFile) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    const QByteArray old = Utf16File(u"[Main]\r\nLangID=1031\r\n"_s);
    dir.write(u"Kestrix.ini"_s, old);
    TKestrixSettings s;
    s.LangID = 1049;
    QString error;
    // The new content reaches the file only through the rename. A failed rename must therefore
    // report an error, keep the old bytes and leave no other file, with Hidden making dot-files
    // count too.
    EXPECT_FALSE(SaveSettingsFile(path, s, &error, &FailingRename));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Kestrix.ini"_s});
}

TEST(SettingsFile, WrittenFileIsPrivate) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    ASSERT_TRUE(SaveSettingsFile(path, TKestrixSettings()));
    // Masking with 0x7077 keeps Qt's owner, group and other bits and drops its User bits; of
    // those, only owner read and write may be set.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SettingsFile, EffectiveLinesListEveryKeyAndDecodeFolders) {
    TKestrixSettings s;
    s.SaveState = false;
    s.ExcludeDirectories = {u"/tmp/a/"_s, u"/tmp/b/"_s};
    // Lines read "Section/Key=value" for every key, here with built-in values. A folder list gives
    // one line per folder, and an empty list gives one empty line.
    const QStringList lines = EffectiveSettingsLines(s);
    EXPECT_EQ(lines.first(), u"Main/LangID=1033"_s);
    EXPECT_TRUE(lines.contains(u"Main/SaveState=0"_s));
    EXPECT_TRUE(lines.contains(u"Compare Mode/CompareMode=1"_s));
    EXPECT_TRUE(lines.contains(u"MusicTagMode/CompareColumns=3"_s));
    EXPECT_TRUE(lines.contains(u"PictureMode/ListColumns="_s));
    EXPECT_TRUE(lines.contains(u"Logging/FileFound=0"_s));
    EXPECT_TRUE(lines.contains(u"Actions/JournalDaysToKeep=90"_s));
    EXPECT_TRUE(lines.contains(u"Actions/JournalMaxSizeMB=100"_s));
    EXPECT_TRUE(lines.contains(u"Directories/Lines="_s));
    EXPECT_EQ(lines.filter(u"Directories/ExcludeLines="_s),
              (QStringList{u"Directories/ExcludeLines=/tmp/a/"_s, u"Directories/ExcludeLines=/tmp/b/"_s}));
    EXPECT_EQ(lines.size(), 71); // 70 keys, one folder list with two folders
}

// Mail accounts survive a round through the file without their passwords; an account removed later
// leaves nothing behind, and damaged entries are dropped when read.
// The update server set in the settings dialog is the tools' UpdateHost; a file that never named
// one does not get an empty key, and clearing the server is written as clearing it.
TEST(SettingsFile, UpdateServerIsTheToolsUpdateHost) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    TKestrixSettings s;
    ASSERT_TRUE(SaveSettingsFile(path, s));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    // A file that never named a server gets no UpdateHost key at all, so Value gives nothing.
    EXPECT_FALSE(ini.Value(u"AutoUpdate"_s, u"UpdateHost"_s));

    s.UpdateHost = u"updates.example.org:8443"_s;
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(LoadSettingsFile(path).UpdateHost, s.UpdateHost);
    // The main settings and the tool settings read the same key.
    EXPECT_EQ(LoadToolSettings(path).UpdateHost, s.UpdateHost);

    s.UpdateHost.clear();
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(LoadToolSettings(path).UpdateHost, QString());
    ASSERT_TRUE(ini.Load(path));
    // A cleared server is written as an empty key rather than being left out.
    EXPECT_EQ(ini.Value(u"AutoUpdate"_s, u"UpdateHost"_s), QString());
}

TEST(SettingsFile, MailAccountsRoundTrip) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    TKestrixSettings s;
    s.MailAccounts.MaildirRoots = {u"/srv/mail/ann"_s, u"/home/bob/Mail Archive"_s};
    s.MailAccounts.ImapAccounts = {{u"imap.example.org"_s, 993, false, u"ann"_s, u"AB:CD"_s},
                                   {u"mail.example.net"_s, 143, true, u"bob@example.net"_s, {}}};
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(LoadSettingsFile(path).MailAccounts, s.MailAccounts);

    s.MailAccounts.ImapAccounts.pop_back();
    ASSERT_TRUE(SaveSettingsFile(path, s));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    // After the second account is removed, its host key reads as empty text, not as the "?"
    // fallback.
    EXPECT_EQ(ini.ReadString(u"EmailAccounts"_s, u"Imap2Host"_s, u"?"_s), QString());
    EXPECT_EQ(LoadSettingsFile(path).MailAccounts, s.MailAccounts);

    // Damage the file by hand: the count claims three accounts, the second has no user and the
    // third has a port above 65535. Both entries are dropped when read.
    ini.WriteInteger(u"EmailAccounts"_s, u"ImapCount"_s, 3);
    ini.WriteString(u"EmailAccounts"_s, u"Imap2Host"_s, u"no.user.example"_s);
    ini.WriteString(u"EmailAccounts"_s, u"Imap3Host"_s, u"bad.port.example"_s);
    ini.WriteString(u"EmailAccounts"_s, u"Imap3User"_s, u"x"_s);
    ini.WriteInteger(u"EmailAccounts"_s, u"Imap3Port"_s, 70000);
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(LoadSettingsFile(path).MailAccounts, s.MailAccounts);
}

// The IMAP timeout: 30 s unless the file holds a number of seconds from 1 to 3600; anything else
// keeps 30 s and is named.
TEST(SettingsFile, ImapTimeoutIsReadWrittenAndAnUnusableOneNamed) {
    test::TempTree dir;
    const QString path = dir.path(u"Kestrix.ini"_s);
    TKestrixSettings s;
    EXPECT_EQ(s.MailAccounts.ImapTimeoutSeconds, 30);
    // 75 lies inside 1 to 3600, so it survives the round trip.
    s.MailAccounts.ImapTimeoutSeconds = 75;
    ASSERT_TRUE(SaveSettingsFile(path, s));
    EXPECT_EQ(LoadSettingsFile(path).MailAccounts.ImapTimeoutSeconds, 75);
    for (const QString& value : {u"0"_s, u"-5"_s, u"3601"_s, u"ten"_s, u""_s}) {
        TKestrixSettings read;
        QStringList notes;
        ReadSettings(TIniFile::FromBytes(Utf16File(u"[EmailAccounts]\nImapTimeout=%1\n"_s.arg(value))), read,
                     Context(), &notes);
        EXPECT_EQ(read.MailAccounts.ImapTimeoutSeconds, 30) << value.toStdString();
        ASSERT_EQ(notes.size(), 1) << value.toStdString();
        EXPECT_TRUE(notes[0].startsWith(u"The setting ImapTimeout in [EmailAccounts]"_s))
            << notes[0].toStdString();
    }
}

} // namespace
} // namespace kestrix
