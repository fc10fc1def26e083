/*
 * Maps TKestrixSettings to and from an INI file, section by section. ReadSettings runs the section
 * readers in turn; each one checks ranges and falls back to a default on a bad value. It reads the
 * remembered state (masks, compare options, size limits, folders) only when SaveState is on, and
 * WriteSettings mirrors this. LoadSettingsFile reads an empty file when the real one can't be
 * used, SaveSettingsFile writes into the loaded file, and EffectiveSettingsLines lists every value
 * as text.
 */
#include "core/settings/settingsfile.h"

#include "core/base/datafolders.h"
#include "core/base/folderlistvalue.h"
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/settings/mailaccounts.h"

#include <algorithm>
#include <array>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

const QString Main = u"Main"_s;
const QString MusicTagMode = u"MusicTagMode"_s;
const QString PictureMode = u"PictureMode"_s;
const QString EmailScan = u"EmailScan"_s;
const QString CRC32Calc = u"CRC32Calc"_s;
const QString Logging = u"Logging"_s;
const QString Masks = u"Masks"_s;
const QString Actions = u"Actions"_s;
const QString ChecksumCache = u"ChecksumCache"_s;
const QString CompareModeSection = u"Compare Mode"_s;
const QString ExcludeFiles = u"Exclude Files"_s;
const QString FileSizeOptions = u"FileSize Options"_s;
const QString Directories = u"Directories"_s;
const QString ListColumnsKey = u"ListColumns"_s;

// Pairs a [Logging] key with the event whose bit it sets in LogEventMask.
struct LogKey {
    const char16_t* Key;
    TLogEvent Event;
};
// In the order the file holds them.
constexpr std::array LogKeys{
    LogKey{u"FileFound", TLogEvent::leFileFound},
    LogKey{u"FileSkipped", TLogEvent::leFileSkipped},
    LogKey{u"FileRenamed", TLogEvent::leFileRenamed},
    LogKey{u"FileMoved", TLogEvent::leFileMoved},
    LogKey{u"FileDeleted", TLogEvent::leFileDeleted},
    LogKey{u"FolderScanned", TLogEvent::leFolderScanned},
    LogKey{u"FolderSkipped", TLogEvent::leFolderSkipped},
};

// Bits 0..7 of CompareColumns stand for the tag columns, title to bit rate.
constexpr int FirstTagColumn = static_cast<int>(TKSXColumn::ecTagTitle);
// Eight bits starting at the first tag column. The file stores them shifted down to bit 0.
constexpr TKSXColumnSet TagColumnsMask = TKSXColumnSet{0xFF} << FirstTagColumn;

void ReadMain(const TIniFile& ini, TKestrixSettings& s, const TSettingsReadContext& context) {
    // When the key is missing, the language falls back to the one the program is running in, not
    // to English.
    s.LangID = ini.ReadInteger(Main, u"LangID"_s, context.CurrentLangID);
    s.SaveState = ini.ReadBool(Main, u"SaveState"_s, true);
    s.ScanSubdirectories = ini.ReadBool(Main, u"ScanSubdirectories"_s, true);
    s.AvoidRecycleBin = ini.ReadBool(Main, u"AvoidRecycleBin"_s, true);
    s.CheckForUpdateOnStartup = ini.ReadBool(Main, u"CheckForUpdateOnStartup"_s, true);
    s.MaximizeOnStartup = ini.ReadBool(Main, u"MaximizeOnStartup"_s, true);
    s.DisableWildcardWarning = ini.ReadBool(Main, u"DisableWildcardWarning"_s, true);
    s.DisableMusicModeWarning = ini.ReadBool(Main, u"DisableMusicModeWarning"_s, false);
    s.ShowQuickTips = ini.ReadBool(Main, u"ShowQuickTips"_s, true);
    s.QuickTipIndex = ini.ReadInteger(Main, u"QuickTipIndex"_s, -1);
    // UpdateHost lives in its own [AutoUpdate] section and is trimmed, so a value made only of
    // blanks reads as empty.
    s.UpdateHost = ini.ReadString(u"AutoUpdate"_s, u"UpdateHost"_s, QString()).trimmed();
    s.ListColumns = ini.ReadString(Main, ListColumnsKey, QString());
    s.EnableWizard = ini.ReadBool(Main, u"EnableWizard"_s, false);
}

void ReadMusicAndEmail(const TIniFile& ini, TKestrixSettings& s) {
    s.MusicListColumns = ini.ReadString(MusicTagMode, ListColumnsKey, QString());
    const int columns = ini.ReadInteger(MusicTagMode, u"CompareColumns"_s, -1);
    // The stored number is shifted up to the tag columns and masked to eight bits, so 5 becomes
    // the first and third tag columns. Zero, a negative number, or a number with only higher bits
    // set (such as 256) leaves CompareColumns as it was.
    if (columns > 0) {
        const auto set = (static_cast<TKSXColumnSet>(columns) << FirstTagColumn) & TagColumnsMask;
        if (set != 0)
            s.CompareColumns = set;
    }

    s.PictureListColumns = ini.ReadString(PictureMode, ListColumnsKey, QString());
    s.EmailListColumns = ini.ReadString(EmailScan, ListColumnsKey, QString());
    const int options = ini.ReadInteger(EmailScan, u"OutlookOptions"_s, -1);
    // A negative value, including the -1 of a missing key, keeps the default. Only the low byte
    // counts, and a byte without any field bit, such as 3, becomes the default set.
    if (options >= 0)
        s.OutlookOptions = OutlookOptionsOrDefault(static_cast<std::uint8_t>(options & 0xFF));

    s.CRC32CalcListColumns = ini.ReadString(CRC32Calc, ListColumnsKey, QString());
}

void ReadLogging(const TIniFile& ini, TKestrixSettings& s, const TSettingsReadContext& context) {
    s.LoggingEnabled = ini.ReadBool(Logging, u"Enabled"_s, false);
    s.AutoDeleteLogFiles = ini.ReadBool(Logging, u"AutoDeleteLogFiles"_s, true);
    s.DaysToKeepLogFiles = ini.ReadInteger(Logging, u"DaysToKeepLogFiles"_s, 7);
    // Zero or negative days become 7, the same as a missing key.
    if (s.DaysToKeepLogFiles < 1)
        s.DaysToKeepLogFiles = 7;
    s.LoggingDisableWarning = ini.ReadBool(Logging, u"DisableWarning"_s, false);
    s.LogDirectory = ini.ReadString(Logging, u"LogDirectory"_s, QString());
    // An empty directory becomes "Log" appended straight to the user data folder; no separator is
    // added here.
    if (s.LogDirectory.isEmpty())
        s.LogDirectory = context.UserDataFolder + u"Log"_s;
    // Bits are only ORed into the mask the settings already hold. So a key set to false can't
    // clear a bit that was already set, such as one from the starting BaseLogEventMask.
    for (const LogKey& k : LogKeys)
        if (ini.ReadBool(Logging, QString::fromUtf16(k.Key), false))
            s.LogEventMask |= static_cast<std::uint16_t>(1u << static_cast<int>(k.Event));
}

void ReadActions(const TIniFile& ini, TKestrixSettings& s) {
    // Negative values become 0, which for the journal means no limit.
    s.JournalDaysToKeep = std::max(0, ini.ReadInteger(Actions, u"JournalDaysToKeep"_s, 90));
    s.JournalMaxSizeMB = std::max(0, ini.ReadInteger(Actions, u"JournalMaxSizeMB"_s, 100));
}

void ReadChecksumCache(const TIniFile& ini, TKestrixSettings& s) {
    s.UseChecksumCache = ini.ReadBool(ChecksumCache, u"UseChecksumCache"_s, true);
    // The number of days may be 0, but the size limit is at least 1 MB.
    s.ChecksumCacheDays = std::max(0, ini.ReadInteger(ChecksumCache, u"DaysToKeep"_s, 90));
    s.ChecksumCacheMaxSizeMB = std::max(1, ini.ReadInteger(ChecksumCache, u"MaxSizeMB"_s, 256));
    s.ChecksumCacheAnyFileSystem = ini.ReadBool(ChecksumCache, u"AnyFileSystem"_s, false);
}

// A size that is no finite number of at least 0 ("inf", "nan", "1e400", "-5") leaves the whole limit
// at its default (off), and the note says so: read as 0 it would limit every search to empty files.
void ReadSizeLimit(const TIniFile& ini, const QString& prefix, TSizeLimitSetting& limit, QStringList* notes) {
    // A missing key counts as 0, which passes the check, and Enable, Text and Unit are then read
    // as usual. An unusable value returns before any field of limit changes.
    const std::optional<QString> text = ini.Value(FileSizeOptions, prefix);
    const std::optional<double> number = text ? ParseLocaleFloat(*text) : std::optional<double>(0.0);
    if (!number || *number < 0) {
        if (notes)
            notes->append(u"The setting %1 in [%2] is not a usable size (\"%3\"); its default is used."_s.arg(
                prefix, FileSizeOptions, *text));
        return;
    }
    limit.Enable = ini.ReadBool(FileSizeOptions, prefix + u"Enable"_s, false);
    // Text comes from the parsed number through ShortestFloatText and is not copied from the file.
    limit.Text = ShortestFloatText(*number);
    const int unit = ini.ReadInteger(FileSizeOptions, prefix + u"Unit"_s, 1);
    // A unit outside 0..3 keeps the limit's current unit.
    if (unit >= 0 && unit <= 3)
        limit.Unit = unit;
}

void ReadState(const TIniFile& ini, TKestrixSettings& s, const TSettingsReadContext& context,
               QStringList* notes) {
    s.FileTypes = ini.ReadString(Masks, u"FileTypes"_s, u"*.*"_s);
    s.MusicFileTypes = ini.ReadString(Masks, u"MusicFileTypes"_s, QString::fromUtf16(DefaultMusicFileTypes));
    s.PictureFileTypes =
        ini.ReadString(Masks, u"PictureFileTypes"_s, QString::fromUtf16(DefaultPictureFileTypes));
    s.ExcludeFileTypes = ini.ReadString(Masks, u"ExcludeFileTypes"_s, QString());

    // A mode outside the enum's range falls back to 0, and so does 3 when
    // context.TagEngineAvailable is false.
    int mode = ini.ReadInteger(CompareModeSection, u"CompareMode"_s, 0);
    if (mode < 0 || mode > static_cast<int>(TCompareMode::cmPictures) ||
        (mode == 3 && !context.TagEngineAvailable))
        mode = 0;
    s.CompareMode = static_cast<TCompareMode>(mode);
    s.CompareFileNames = ini.ReadBool(CompareModeSection, u"CompareFileNames"_s, false);
    s.CompareFileExt = ini.ReadBool(CompareModeSection, u"CompareFileExt"_s, true);
    s.CompareFileSize = ini.ReadBool(CompareModeSection, u"CompareFileSize"_s, false);
    // SourceTarget keeps its current value when the key is missing.
    s.SourceTarget = ini.ReadBool(CompareModeSection, u"SourceTarget"_s, s.SourceTarget);
    s.ExcludeEXIFTags = ini.ReadBool(CompareModeSection, u"ExcludeEXIFTags"_s, false);
    s.LimitFileNameLen = ini.ReadBool(CompareModeSection, u"LimitFileNameLen"_s, false);
    s.MaxFileNameLen = ini.ReadInteger(CompareModeSection, u"MaxFileNameLen"_s, 0);
    // A length below 1 turns the limit off but keeps the stored length.
    if (s.MaxFileNameLen < 1)
        s.LimitFileNameLen = false;
    s.IoDepth = ini.ReadInteger(CompareModeSection, u"IoDepth"_s, 0);
    // An IoDepth outside 0..256 becomes 0, the same as a missing key.
    if (s.IoDepth < 0 || s.IoDepth > 256)
        s.IoDepth = 0;
    s.PictureSimilarity = ini.ReadInteger(CompareModeSection, u"Similarity"_s, DefaultPictureSimilarity);
    if (s.PictureSimilarity < MinPictureSimilarity || s.PictureSimilarity > MaxPictureSimilarity)
        s.PictureSimilarity = DefaultPictureSimilarity;

    s.SkipZero = ini.ReadBool(ExcludeFiles, u"SkipZero"_s, true);
    s.SkipSysFolders = ini.ReadBool(ExcludeFiles, u"SkipSysFolders"_s, true);
    s.SkipSysFiles = ini.ReadBool(ExcludeFiles, u"SkipSysFiles"_s, true);
    s.SkipTempFiles = ini.ReadBool(ExcludeFiles, u"SkipTempFiles"_s, true);
    s.SkipHiddenFiles = ini.ReadBool(ExcludeFiles, u"SkipHiddenFiles"_s, true);
    s.SkipCompressedFiles = ini.ReadBool(ExcludeFiles, u"SkipCompressedFiles"_s, false);

    ReadSizeLimit(ini, u"MinSize"_s, s.MinSize, notes);
    ReadSizeLimit(ini, u"MaxSize"_s, s.MaxSize, notes);

    s.RemoveEmpty = ini.ReadBool(Directories, u"RemoveEmpty"_s, false);
    s.Directories = DecodeFolderListValue(ini.ReadString(Directories, u"Lines"_s, QString()));
    s.ExcludeDirectories = DecodeFolderListValue(ini.ReadString(Directories, u"ExcludeLines"_s, QString()));
    s.SourceDirectories = DecodeFolderListValue(ini.ReadString(Directories, u"SourceLines"_s, QString()));
    s.TargetDirectories = DecodeFolderListValue(ini.ReadString(Directories, u"TargetLines"_s, QString()));
}

void WriteSizeLimit(TIniFile& ini, const QString& prefix, const TSizeLimitSetting& limit) {
    ini.WriteBool(FileSizeOptions, prefix + u"Enable"_s, limit.Enable);
    // Text that doesn't parse writes no size, so the value already in the loaded file stays.
    // Enable and Unit are written either way.
    if (const auto number = ParseLocaleFloat(limit.Text))
        ini.WriteFloat(FileSizeOptions, prefix, *number);
    ini.WriteInteger(FileSizeOptions, prefix + u"Unit"_s, limit.Unit);
}

void WriteState(TIniFile& ini, const TKestrixSettings& s) {
    ini.WriteString(Masks, u"FileTypes"_s, s.FileTypes);
    ini.WriteString(Masks, u"MusicFileTypes"_s, s.MusicFileTypes);
    ini.WriteString(Masks, u"PictureFileTypes"_s, s.PictureFileTypes);
    ini.WriteString(Masks, u"ExcludeFileTypes"_s, s.ExcludeFileTypes);

    ini.WriteInteger(CompareModeSection, u"CompareMode"_s, static_cast<int>(s.CompareMode));
    ini.WriteBool(CompareModeSection, u"CompareFileNames"_s, s.CompareFileNames);
    ini.WriteBool(CompareModeSection, u"CompareFileExt"_s, s.CompareFileExt);
    ini.WriteBool(CompareModeSection, u"CompareFileSize"_s, s.CompareFileSize);
    ini.WriteBool(CompareModeSection, u"SourceTarget"_s, s.SourceTarget);
    ini.WriteBool(CompareModeSection, u"ExcludeEXIFTags"_s, s.ExcludeEXIFTags);
    ini.WriteBool(CompareModeSection, u"LimitFileNameLen"_s, s.LimitFileNameLen);
    ini.WriteInteger(CompareModeSection, u"MaxFileNameLen"_s, s.MaxFileNameLen);
    ini.WriteInteger(CompareModeSection, u"IoDepth"_s, s.IoDepth);
    ini.WriteInteger(CompareModeSection, u"Similarity"_s, s.PictureSimilarity);

    ini.WriteBool(ExcludeFiles, u"SkipZero"_s, s.SkipZero);
    ini.WriteBool(ExcludeFiles, u"SkipSysFolders"_s, s.SkipSysFolders);
    ini.WriteBool(ExcludeFiles, u"SkipSysFiles"_s, s.SkipSysFiles);
    ini.WriteBool(ExcludeFiles, u"SkipTempFiles"_s, s.SkipTempFiles);
    ini.WriteBool(ExcludeFiles, u"SkipHiddenFiles"_s, s.SkipHiddenFiles);
    ini.WriteBool(ExcludeFiles, u"SkipCompressedFiles"_s, s.SkipCompressedFiles);

    WriteSizeLimit(ini, u"MinSize"_s, s.MinSize);
    WriteSizeLimit(ini, u"MaxSize"_s, s.MaxSize);

    ini.WriteBool(Directories, u"RemoveEmpty"_s, s.RemoveEmpty);
    ini.WriteString(Directories, u"Lines"_s, EncodeFolderListValue(s.Directories));
    ini.WriteString(Directories, u"ExcludeLines"_s, EncodeFolderListValue(s.ExcludeDirectories));
    ini.WriteString(Directories, u"SourceLines"_s, EncodeFolderListValue(s.SourceDirectories));
    ini.WriteString(Directories, u"TargetLines"_s, EncodeFolderListValue(s.TargetDirectories));
}

// Matches the keys that hold a folder list value: those ending in "Lines" in [Directories] (Lines,
// ExcludeLines, SourceLines, TargetLines as written here) and MaildirRoots in [EmailAccounts].
bool IsFolderListKey(const QString& section, const QString& key) {
    return (section == Directories && key.endsWith(u"Lines"_s)) ||
           (section == u"EmailAccounts"_s && key == u"MaildirRoots"_s);
}

} // namespace

void ReadSettings(const TIniFile& ini, TKestrixSettings& settings, const TSettingsReadContext& context,
                  QStringList* notes) {
    // Every reader gets the same notes list, so timeout and size-limit notes collect in one place.
    ReadMain(ini, settings, context);
    ReadMusicAndEmail(ini, settings);
    settings.MailAccounts = ReadMailAccounts(ini, notes);
    ReadLogging(ini, settings, context);
    ReadActions(ini, settings);
    ReadChecksumCache(ini, settings);
    // With SaveState off, the state keys aren't read, so masks, compare options, size limits and
    // folders keep the values the settings held on entry.
    if (settings.SaveState)
        ReadState(ini, settings, context, notes);
}

void WriteSettings(TIniFile& ini, const TKestrixSettings& s, bool allSections) {
    ini.WriteInteger(Main, u"LangID"_s, s.LangID);
    ini.WriteBool(Main, u"SaveState"_s, s.SaveState);
    ini.WriteBool(Main, u"ScanSubdirectories"_s, s.ScanSubdirectories);
    ini.WriteBool(Main, u"AvoidRecycleBin"_s, s.AvoidRecycleBin);
    ini.WriteBool(Main, u"CheckForUpdateOnStartup"_s, s.CheckForUpdateOnStartup);
    ini.WriteBool(Main, u"MaximizeOnStartup"_s, s.MaximizeOnStartup);
    ini.WriteBool(Main, u"DisableWildcardWarning"_s, s.DisableWildcardWarning);
    ini.WriteBool(Main, u"DisableMusicModeWarning"_s, s.DisableMusicModeWarning);
    ini.WriteBool(Main, u"ShowQuickTips"_s, s.ShowQuickTips);
    ini.WriteInteger(Main, u"QuickTipIndex"_s, s.QuickTipIndex);
    ini.WriteString(Main, ListColumnsKey, s.ListColumns);
    ini.WriteBool(Main, u"EnableWizard"_s, s.EnableWizard);
    // Written once there is something to say: a file without a server stays as it was.
    if (!s.UpdateHost.isEmpty() || ini.Value(u"AutoUpdate"_s, u"UpdateHost"_s))
        ini.WriteString(u"AutoUpdate"_s, u"UpdateHost"_s, s.UpdateHost);

    ini.WriteString(MusicTagMode, ListColumnsKey, s.MusicListColumns);
    // The reverse of the read: the tag-column bits are shifted down to bit 0, so the first and
    // third tag columns are stored as 5.
    ini.WriteInteger(MusicTagMode, u"CompareColumns"_s,
                     static_cast<int>((s.CompareColumns & TagColumnsMask) >> FirstTagColumn));
    ini.WriteString(PictureMode, ListColumnsKey, s.PictureListColumns);
    ini.WriteString(EmailScan, ListColumnsKey, s.EmailListColumns);
    ini.WriteInteger(EmailScan, u"OutlookOptions"_s, s.OutlookOptions);
    // WriteMailAccounts also blanks the keys of accounts that are no longer listed.
    WriteMailAccounts(ini, s.MailAccounts);
    ini.WriteString(CRC32Calc, ListColumnsKey, s.CRC32CalcListColumns);

    ini.WriteBool(Logging, u"Enabled"_s, s.LoggingEnabled);
    ini.WriteBool(Logging, u"AutoDeleteLogFiles"_s, s.AutoDeleteLogFiles);
    ini.WriteInteger(Logging, u"DaysToKeepLogFiles"_s, s.DaysToKeepLogFiles);
    ini.WriteBool(Logging, u"DisableWarning"_s, s.LoggingDisableWarning);
    ini.WriteString(Logging, u"LogDirectory"_s, s.LogDirectory);
    // Every event key is written, true or false, from the current mask.
    for (const LogKey& k : LogKeys)
        ini.WriteBool(Logging, QString::fromUtf16(k.Key), HasLogEvent(s, k.Event));
    ini.WriteInteger(Actions, u"JournalDaysToKeep"_s, s.JournalDaysToKeep);
    ini.WriteInteger(Actions, u"JournalMaxSizeMB"_s, s.JournalMaxSizeMB);
    ini.WriteBool(ChecksumCache, u"UseChecksumCache"_s, s.UseChecksumCache);
    ini.WriteInteger(ChecksumCache, u"DaysToKeep"_s, s.ChecksumCacheDays);
    ini.WriteInteger(ChecksumCache, u"MaxSizeMB"_s, s.ChecksumCacheMaxSizeMB);
    ini.WriteBool(ChecksumCache, u"AnyFileSystem"_s, s.ChecksumCacheAnyFileSystem);

    // allSections writes the state even with SaveState off. EffectiveSettingsLines passes it so
    // that its listing holds every value.
    if (s.SaveState || allSections)
        WriteState(ini, s);
}

TKestrixSettings LoadSettingsFile(const QString& path, const TSettingsReadContext& context, QString* error,
                                  QStringList* notes) {
    TIniFile ini;
    QString problem;
    // A file that fails to load is read as empty, so the result holds defaults and problem keeps
    // Load's reason.
    if (!ini.Load(path, &problem))
        ini = TIniFile();
    else if (ini.Sections().isEmpty() && ini.ToBytes().size() > 2) {
        problem = FormatText(LocalText("NotASettingsFile"), {path});
        ini = TIniFile();
    }
    if (error)
        *error = problem;
    TKestrixSettings settings;
    // ReadSettings fills freshly constructed settings, so with SaveState off the state fields keep
    // their starting values.
    ReadSettings(ini, settings, context, notes);
    return settings;
}

TKestrixSettings LoadSettingsFile(const QString& path, QString* error) {
    TSettingsReadContext context;
    // This overload takes the context from the running language and the data folders. It passes no
    // notes list, so any notes from reading are dropped.
    context.CurrentLangID = LanguageManager().CurrentLanguageID();
    context.UserDataFolder = DetermineDataFolders().UserDataFolder;
    return LoadSettingsFile(path, context, error);
}

bool SaveSettingsFile(const QString& path, const TKestrixSettings& settings, QString* error,
                      RenameFunction renameStep) {
    TIniFile ini;
    // The existing file is loaded first and the settings are written into it, so keys and sections
    // WriteSettings doesn't touch stay in the TIniFile that is saved. A failed load returns false
    // before anything is written.
    if (!ini.Load(path, error))
        return false;
    WriteSettings(ini, settings);
    return ini.Save(path, error, renameStep);
}

QStringList EffectiveSettingsLines(const TKestrixSettings& settings) {
    TIniFile ini;
    // Writing into a fresh file with allSections true lists every value WriteSettings produces,
    // state included, in the file's section and key order.
    WriteSettings(ini, settings, true);
    QStringList lines;
    for (const QString& section : ini.Sections())
        for (const QString& key : ini.Keys(section)) {
            // Each line has the form "Section/Key=value".
            const QString prefix = section + u'/' + key + u'=';
            const QString value = ini.ReadString(section, key, QString());
            if (!IsFolderListKey(section, key)) {
                lines << prefix + value;
                continue;
            }
            const QStringList folders = DecodeFolderListValue(value);
            // An empty folder list still gives one line ending in "=", so the key is listed.
            // Otherwise each folder gets a line of its own.
            if (folders.isEmpty())
                lines << prefix;
            for (const QString& folder : folders)
                lines << prefix + folder;
        }
    return lines;
}

} // namespace kestrix
