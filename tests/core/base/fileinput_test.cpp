/*
 * Tests how settings, mask, language and folder-list files and values are read and saved. Odd
 * input must give defaults or readable values, with a message naming the path: FIFOs, devices,
 * folders, oversized or binary files, lone CRs, Latin-1 bytes and non-finite numbers. Saves must
 * write through symbolic links and report failures in the current language. The helpers build
 * BOM-marked UTF-16 bytes, read files whole, and give a read context with a fixed user data
 * folder.
 */
#include "core/base/atomicfile.h"
#include "core/base/boundedfile.h"
#include "core/base/folderlistvalue.h"
#include "core/base/inifile.h"
#include "core/base/languagefile.h"
#include "core/base/languages.h"
#include "core/platform/filenames.h"
#include "core/scan/masksets.h"
#include "core/settings/settingsfile.h"
#include "support/tempdir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// Puts the FF FE byte order mark first, then the string's UTF-16 code units as they lie in memory,
// two bytes each.
QByteArray Utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TSettingsReadContext Context() {
    TSettingsReadContext c;
    c.UserDataFolder = u"/home/u/.local/share/Kestrix/"_s;
    return c;
}

// Whatever sits where a settings, mask or language file is expected, nothing hangs or fills the
// memory: what is no regular file of sane size gives the defaults and a message naming it.
TEST(FileInput, WhatIsNoRegularFileOfSaneSizeGivesTheDefaults) {
    test::TempTree dir;
    // Each case is a path and the text its error message must contain. Opening a FIFO with no
    // writer blocks, and /dev/zero never ends, so both must be refused before any read.
    const struct {
        QString path;
        const char16_t* message;
    } cases[] = {
        {dir.fifo(u"fifo"_s), u"is not a regular file"},
        {u"/dev/zero"_s, u"is not a regular file"},
        {dir.mkdir(u"folder"_s), u"is a folder"},
        {dir.writeSized(u"big"_s, SettingsFileCap + 1, '['), u"is larger than 16 MiB"},
        {dir.write(u"garbage"_s, QByteArray(5000, '\x01')), u"is not a settings file"},
    };
    // A missing file is read once to get the defaults that every refused case must equal.
    const TKestrixSettings defaults = LoadSettingsFile(dir.path(u"missing"_s), Context());
    for (const auto& c : cases) {
        // Each case must finish within five seconds, which catches a blocked open or an endless
        // read.
        const auto start = std::chrono::steady_clock::now();
        QString error;
        EXPECT_EQ(LoadSettingsFile(c.path, Context(), &error), defaults) << c.path.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();

        // ReadLanguageFile gives nothing for every one of these paths, the binary file included.
        EXPECT_FALSE(ReadLanguageFile(c.path)) << c.path.toStdString();
        // The binary case stops here; the mask and timing checks below apply to the other four.
        if (QStringView(c.message).endsWith(u"settings file"))
            continue; // a mask file takes any text
        QString maskError;
        EXPECT_EQ(LoadMaskList(c.path, &maskError), DefaultMaskLines()) << c.path.toStdString();
        EXPECT_TRUE(maskError.contains(QString::fromUtf16(c.message))) << maskError.toStdString();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path.toStdString();
    }
    QString error;
    LoadSettingsFile(dir.path(u"missing"_s), Context(), &error);
    EXPECT_TRUE(error.isEmpty()) << "a missing file is no fault";
    // A save loads the file first: that refuses the FIFO too instead of blocking on it.
    TIniFile ini;
    EXPECT_FALSE(ini.Load(dir.path(u"fifo"_s)));
}

// A lone CR ends a line in every text file the program reads, as CR LF and LF do.
TEST(FileInput, LoneCarriageReturnsEndLines) {
    const struct {
        const char* name;
        QString text;
    } settingsCases[] = {
        {"CR only", u"[Main]\rShowQuickTips=0\r[Compare Mode]\rCompareMode=2\r"_s},
        {"mixed", u"[Main]\r\nShowQuickTips=0\r[Compare Mode]\nCompareMode=2"_s},
    };
    for (const auto& c : settingsCases) {
        TKestrixSettings s;
        // Both keys sit after a lone CR; if CR ended no line, "[Main]\rShowQuickTips=0" would be
        // one line and the keys would be lost. CompareMode=2 reads as cmFileName.
        ReadSettings(TIniFile::FromBytes(Utf16(c.text)), s, Context());
        EXPECT_FALSE(s.ShowQuickTips) << c.name;
        EXPECT_EQ(s.CompareMode, TCompareMode::cmFileName) << c.name;
    }

    test::TempTree dir;
    // One file with all three line endings: CR, then CR LF, then LF.
    const QStringList masks =
        LoadMaskList(dir.write(u"include_masks.ini"_s, "Mine | *.ABC\rYours | *.DEF\r\nTheirs | *.GHI\n"));
    EXPECT_TRUE(masks.contains(u"Mine | *.ABC"_s) && masks.contains(u"Yours | *.DEF"_s) &&
                masks.contains(u"Theirs | *.GHI"_s))
        << masks.join(u'/').toStdString();

    // toHex gives lowercase hex of plain bytes with no BOM; the decoder must still split at CR, CR
    // LF and LF.
    const QString folders = QString::fromLatin1(QByteArray("/a\r/b\r\n/c\n").toHex());
    EXPECT_EQ(DecodeFolderListValue(folders), (QStringList{u"/a"_s, u"/b"_s, u"/c"_s}));

    const auto language = ReadLanguageFile(
        dir.write(u"x.lng"_s, "[Language]\rID=1031\rName=Deutsch\r[Constants]\rStart=Los\r"));
    ASSERT_TRUE(language);
    EXPECT_EQ(language->Constants.value(u"Start"_s), u"Los"_s);
}

TEST(FileInput, ALatin1LanguageFileReadsAsLatin1) {
    test::TempTree dir;
    // Byte DF followed by "en" is no valid UTF-8, so the reader falls back to Latin-1, where DF is
    // ß.
    const auto file = ReadLanguageFile(
        dir.write(u"de.lng"_s, "[Language]\nID=1031\nName=Deutsch\n[Constants]\nClose=Schlie\xDF"
                               "en\n"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Constants.value(u"Close"_s), u"Schließen"_s);
}

TEST(FileInput, UnknownKeysAndNonNumbersSurviveAsWritten) {
    TIniFile ini =
        TIniFile::FromBytes("[Main]\r\nOther Key =  two  spaces  \r\nShowQuickTips=1\r\n"
                            "[FileSize Options]\r\nMinSizeEnable=1\r\nMinSize=nan\r\nMaxSize=inf\r\n");
    // The value read is trimmed, but its line is written back below byte for byte, spaces
    // included.
    EXPECT_EQ(ini.Value(u"Main"_s, u"Other Key"_s), u"two  spaces"_s);
    // Only the changed key's line is rewritten; the unknown key next to it keeps its spacing.
    ini.WriteBool(u"Main"_s, u"ShowQuickTips"_s, false);
    const QByteArray bytes = ini.ToBytes();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(u"\r\nOther Key =  two  spaces  \r\nShowQuickTips=0\r\n"_s))
        << text.toStdString();

    // Non-finite numbers are no numbers: the key's default.
    TKestrixSettings s;
    ReadSettings(ini, s, Context());
    // nan and inf in the file count as no numbers, so MinSize and MaxSize keep the text "0".
    EXPECT_EQ(s.MinSize.Text, u"0"_s);
    EXPECT_EQ(s.MaxSize.Text, u"0"_s);
    // 1e999 overflows a double to infinity, so it is refused like the literal inf.
    for (const QString& t : {u"nan"_s, u"inf"_s, u"-inf"_s, u"1e999"_s})
        EXPECT_FALSE(ParseLocaleFloat(t)) << t.toStdString();
}

// Folder names hold any byte but NUL: each one comes back exactly, and values written before stay
// readable.
TEST(FileInput, FolderListsRoundTripEveryName) {
    // Names with LF, CR, non-ASCII letters, bytes that are no valid UTF-8 (through
    // DecodeFileName), and a trailing space.
    const QStringList names{u"/home/u/plain"_s,
                            u"/home/u/Ärger"_s,
                            u"/home/u/x\n/etc"_s,
                            u"/home/u/cr\rhere"_s,
                            DecodeFileName("/home/u/raw\xFF\xFEname"),
                            u"/home/u/trailing space "_s};
    for (const QString& name : names) {
        const QStringList one{name};
        EXPECT_EQ(DecodeFolderListValue(EncodeFolderListValue(one)), one) << name.toStdString();
        // In the middle of a list, so a name's own line break must not be taken as the end of an
        // entry.
        const QStringList many{u"/first"_s, name, u"/last"_s};
        EXPECT_EQ(DecodeFolderListValue(EncodeFolderListValue(many)), many) << name.toStdString();
    }
    // Lists without line breaks keep the form of today: hex of UTF-8 with BOM, CR LF.
    EXPECT_EQ(EncodeFolderListValue({u"/a"_s, u"/b"_s}),
              QString::fromLatin1(QByteArray("\xEF\xBB\xBF/a\r\n/b\r\n").toHex().toUpper()));
    // Stored forms the decoder must still read: UTF-8 with BOM, Latin-1, UTF-8 without BOM, and
    // UTF-16 LE with BOM, each kept as hex.
    const struct {
        QByteArray bytes;
        QStringList folders;
    } old[] = {
        {"\xEF\xBB\xBF/m\xC3\xBCll\r\n/b\r\n", {u"/müll"_s, u"/b"_s}},
        {"/m\xFCll\r\n", {u"/müll"_s}}, // Latin-1 without BOM
        {"/m\xC3\xBCll\r\n", {u"/müll"_s}},
        {QByteArray("\xFF\xFE/\0a\0\r\0\n\0", 10), {u"/a"_s}},
    };
    // fromLatin1 of toHex turns each case's bytes into the hex text that a settings value holds.
    for (const auto& c : old)
        EXPECT_EQ(DecodeFolderListValue(QString::fromLatin1(c.bytes.toHex())), c.folders)
            << c.bytes.toStdString();
}

// A settings or mask file that is a link into a dotfiles folder stays a link: the file it leads
// to gets the new content.
TEST(FileInput, SavingThroughALinkKeepsTheLink) {
    test::TempTree dir;
    dir.mkdir(u"data"_s);
    const QString target = dir.write(u"dotfiles/Kestrix.ini"_s, Utf16(u"[Main]\r\nShowQuickTips=1\r\n"_s));
    // The link's target is relative to data/ and leads to dotfiles/Kestrix.ini.
    const QString link = dir.symlink(u"../dotfiles/Kestrix.ini"_s, u"data/Kestrix.ini"_s);
    TKestrixSettings s = LoadSettingsFile(link, Context());
    EXPECT_TRUE(s.ShowQuickTips);
    s.ShowQuickTips = false;
    QString error;
    ASSERT_TRUE(SaveSettingsFile(link, s, &error)) << error.toStdString();
    // The save changed the target's content, not the link: the link is still a link and the target
    // now reads ShowQuickTips=0.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(LoadSettingsFile(target, Context()).ShowQuickTips);

    const QString maskTarget = dir.write(u"dotfiles/include_masks.ini"_s, "Mine | *.ABC\n");
    // An absolute link this time.
    const QString maskLink = dir.symlink(maskTarget, u"data/include_masks.ini"_s);
    ASSERT_TRUE(SaveMaskList(maskLink, {u"Yours | *.DEF"_s}, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(maskLink).isSymLink());
    EXPECT_EQ(ReadAll(maskTarget), "Yours | *.DEF\n");

    // A link to a file not yet there is followed as well.
    const QString dangling = dir.symlink(u"../dotfiles/new.ini"_s, u"data/new.ini"_s);
    // The target does not exist yet; the write creates dotfiles/new.ini and leaves the link in
    // place.
    ASSERT_TRUE(WriteFileAtomically(dangling, "x", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(ReadAll(dir.path(u"dotfiles/new.ini"_s)), "x");
}

TEST(FileInput, SaveFailuresSpeakTheCurrentLanguage) {
    // The process-wide manager is shared with other tests, so its language is saved here and set
    // back.
    TLanguageManager& manager = LanguageManager();
    const int before = manager.CurrentLanguageID();
    auto german = ReadLanguageFile(QStringLiteral(KESTRIX_SOURCE_DIR "/lang/German.lng"));
    ASSERT_TRUE(german);
    manager.RegisterLanguage(std::move(*german));
    // 0x0407 is the ID the German file declares.
    ASSERT_TRUE(manager.SetCurrentLanguageID(0x0407));
    QString error;
    // The folder does not exist, so no temporary file can be made beside the target.
    EXPECT_FALSE(WriteFileAtomically(u"/nonexistent-folder/Kestrix.ini"_s, "x", &error));
    // Set back before the checks, so a failing expectation cannot leave German on for later tests.
    manager.SetCurrentLanguageID(before);
    EXPECT_TRUE(error.startsWith(
        u"Neben /nonexistent-folder/Kestrix.ini kann keine temporäre Datei angelegt werden: "_s))
        << error.toStdString();
}

} // namespace
} // namespace kestrix
