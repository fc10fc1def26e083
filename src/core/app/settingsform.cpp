/*
 * Moves settings between TKestrixSettings and the values of the settings dialog, and works out
 * which controls are enabled. ValidateSettingsForm reports the first bad entry together with its
 * page. StoreSettingsFormValues writes the values back; SettingsChanges then compares the settings
 * before and after. Some flags are stored inverted: the form shows "include hidden" and "include
 * EXIF", while the settings keep the skip and exclude forms.
 */
#include "app/settingsform.h"

#include "app/columnlayout.h"
#include "app/localtext.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Bits 8 and above never match an 8-bit set. For example, bit 3 of 0b1000 is set.
bool HasBit(std::uint8_t set, int bit) {
    return (set & (1u << bit)) != 0;
}

// Surrounding spaces are ignored, so " 12 " gives 12. "0", "-5" and "12a" give nothing.
std::optional<int> PositiveInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

TSettingsFormValues SettingsFormValues(const TKestrixSettings& s) {
    TSettingsFormValues v;
    v.CompareMode = s.CompareMode;
    v.IncludeFilename = s.CompareFileNames;
    v.IncludeExtension = s.CompareFileExt;
    v.IncludeFileSize = s.CompareFileSize;
    v.IncludeExifTags = !s.ExcludeEXIFTags;
    v.SkipTempFiles = s.SkipTempFiles;
    v.ProtectSysFiles = s.SkipSysFiles;
    v.SkipSysFolders = s.SkipSysFolders;
    v.SkipCompressedFiles = s.SkipCompressedFiles;
    v.SkipZero = s.SkipZero;
    v.ScanSubdirectories = s.ScanSubdirectories;
    v.AvoidRecycleBin = s.AvoidRecycleBin;
    v.IncludeHidden = !s.SkipHiddenFiles;
    v.RemoveEmpty = s.RemoveEmpty;
    v.MasterSelectMode = s.SourceTarget;

    v.SaveState = s.SaveState;
    v.CheckForUpdates = s.CheckForUpdateOnStartup;
    v.MaximizeOnStartup = s.MaximizeOnStartup;
    v.ShowQuickTips = s.ShowQuickTips;
    v.DisableWildcardWarning = s.DisableWildcardWarning;
    v.LaunchWizard = s.EnableWizard;
    // The limit shows as checked only with a positive stored length. Otherwise the box is clear
    // and the text is empty.
    v.LimitFileNameLen = s.LimitFileNameLen && s.MaxFileNameLen > 0;
    v.FileNameLenText = v.LimitFileNameLen ? QString::number(s.MaxFileNameLen) : QString();
    v.LangID = s.LangID;

    v.EnableLogging = s.LoggingEnabled;
    v.LogDirectory = s.LogDirectory;
    v.AutoDeleteLogFiles = s.AutoDeleteLogFiles;
    v.DaysToKeepLogFiles = s.DaysToKeepLogFiles;
    // These arrays line up index by index with SettingsLogEvents, SettingsMusicTags and
    // SettingsEmailBits.
    for (std::size_t i = 0; i < SettingsLogEvents.size(); ++i)
        v.LogEvents[i] = HasLogEvent(s, SettingsLogEvents[i]);
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i)
        v.MusicTags[i] = HasColumn(s.CompareColumns, SettingsMusicTags[i]);
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        v.EmailFields[i] = HasBit(s.OutlookOptions, SettingsEmailBits[i]);
    return v;
}

TSettingsFormEnabling SettingsFormEnabling(const TSettingsFormValues& v,
                                           const TSettingsFormContext& context) {
    using enum TCompareMode;
    TSettingsFormEnabling e;
    // The CRC32 and byte-by-byte modes compare content, so only they enable the filename and EXIF
    // choices. File-name mode enables extension, size and the length limit.
    const bool content = v.CompareMode == cmCRC32 || v.CompareMode == cmByteByByte;
    const bool names = v.CompareMode == cmFileName;
    e.IncludeFilename = content;
    e.IncludeExifTags = content;
    e.IncludeExtension = names;
    e.IncludeFileSize = names;
    e.LimitFileNameLen = names;
    // The length edit needs both file-name mode and its checkbox.
    e.FileNameLenEdit = names && v.LimitFileNameLen;
    e.LogEvents = v.EnableLogging;
    e.AutoDeleteLogFiles = v.EnableLogging;
    e.DaysToKeep = v.EnableLogging && v.AutoDeleteLogFiles;
    e.MusicTagsMode = context.TagEngineAvailable;
    e.MusicTagsPage = v.CompareMode == cmMusicTags;
    e.EmailMode = context.MailStoreAvailable;
    e.EmailPage = v.CompareMode == cmOutlook;
    // Only Outlook mode disables the file-scan options.
    e.FileScanOptions = v.CompareMode != cmOutlook;
    return e;
}

// Starts from default-constructed values and sets the defaults that differ. The language and the
// log folder are taken from `current`, so restoring defaults keeps them.
TSettingsFormValues RestoreDefaultValues(const TSettingsFormValues& current) {
    TSettingsFormValues v;
    v.SaveState = true;
    v.ScanSubdirectories = true;
    v.AvoidRecycleBin = true;
    v.CheckForUpdates = true;
    v.MaximizeOnStartup = true;
    v.CompareMode = TCompareMode::cmCRC32;
    v.SkipZero = true;
    v.ProtectSysFiles = true;
    v.SkipSysFolders = true;
    v.SkipTempFiles = true;
    v.IncludeExtension = true;
    v.DisableWildcardWarning = true;
    v.ShowQuickTips = true;
    v.AutoDeleteLogFiles = true;
    v.DaysToKeepLogFiles = 7;
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i)
        v.MusicTags[i] = HasColumn(DefaultMusicCompareColumns, SettingsMusicTags[i]);
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        v.EmailFields[i] = HasBit(DefaultOutlookOptions, SettingsEmailBits[i]);
    v.LangID = current.LangID;
    v.LogDirectory = current.LogDirectory;
    return v;
}

// Checks run in order and the first failure is returned. For example, a checked limit with text
// "12a" reports on the preferences page.
std::optional<TSettingsFormError> ValidateSettingsForm(const TSettingsFormValues& v) {
    if (v.LimitFileNameLen && !PositiveInteger(v.FileNameLenText))
        return TSettingsFormError{TSettingsPage::spPreferences,
                                  FormatText(u"'%s' is not a valid integer value"_s, {v.FileNameLenText})};
    if (v.CompareMode == TCompareMode::cmMusicTags &&
        std::find(v.MusicTags.begin(), v.MusicTags.end(), true) == v.MusicTags.end())
        return TSettingsFormError{TSettingsPage::spMusicTags, LocalText("SelectOneMusicTag")};
    return std::nullopt;
}

bool ShowsMusicModeNotice(const TSettingsFormValues& v, const TKestrixSettings& stored) {
    // The notice appears only when switching into music-tag mode from another stored mode, and
    // only while its warning is not disabled.
    return v.CompareMode == TCompareMode::cmMusicTags && stored.CompareMode != TCompareMode::cmMusicTags &&
           !stored.DisableMusicModeWarning;
}

void StoreSettingsFormValues(const TSettingsFormValues& v, TKestrixSettings& s) {
    s.SaveState = v.SaveState;
    s.ScanSubdirectories = v.ScanSubdirectories;
    s.AvoidRecycleBin = v.AvoidRecycleBin;
    s.CheckForUpdateOnStartup = v.CheckForUpdates;
    s.MaximizeOnStartup = v.MaximizeOnStartup;
    s.SkipZero = v.SkipZero;
    s.SkipSysFiles = v.ProtectSysFiles;
    s.SkipSysFolders = v.SkipSysFolders;
    s.SkipTempFiles = v.SkipTempFiles;
    s.CompareFileNames = v.IncludeFilename;
    s.CompareFileExt = v.IncludeExtension;
    s.CompareFileSize = v.IncludeFileSize;
    s.SkipHiddenFiles = !v.IncludeHidden;
    s.SkipCompressedFiles = v.SkipCompressedFiles;
    s.RemoveEmpty = v.RemoveEmpty;
    s.DisableWildcardWarning = v.DisableWildcardWarning;
    s.ShowQuickTips = v.ShowQuickTips;
    s.EnableWizard = v.LaunchWizard;
    s.SourceTarget = v.MasterSelectMode;
    s.ExcludeEXIFTags = !v.IncludeExifTags;

    s.LoggingEnabled = v.EnableLogging;
    s.AutoDeleteLogFiles = v.AutoDeleteLogFiles;
    s.DaysToKeepLogFiles = v.DaysToKeepLogFiles;
    // The bits of BaseLogEventMask are always kept, and each checked event adds its own bit. For
    // example, event 3 adds 1<<3 = 8.
    std::uint16_t events = BaseLogEventMask;
    for (std::size_t i = 0; i < SettingsLogEvents.size(); ++i)
        if (v.LogEvents[i])
            events |= static_cast<std::uint16_t>(1u << static_cast<int>(SettingsLogEvents[i]));
    s.LogEventMask = events;
    s.LogDirectory = v.LogDirectory;

    TKSXColumnSet tags = s.CompareColumns;
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i) {
        // Only the music-tag columns are cleared and re-set; the other compare columns stored in
        // `s` stay as they were.
        tags &= ~ColumnBit(SettingsMusicTags[i]);
        if (v.MusicTags[i])
            tags |= ColumnBit(SettingsMusicTags[i]);
    }
    s.CompareColumns = tags;

    // Starting from zero means unchecked email fields are cleared before OutlookOptionsOrDefault
    // sees the set.
    std::uint8_t email = 0;
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        if (v.EmailFields[i])
            email |= static_cast<std::uint8_t>(1u << SettingsEmailBits[i]);
    s.OutlookOptions = OutlookOptionsOrDefault(email);

    s.CompareMode = v.CompareMode;
    s.LangID = v.LangID;
    // An invalid or non-positive length stores no limit and a length of 0. This holds even if
    // validation was skipped.
    const std::optional<int> length = PositiveInteger(v.FileNameLenText);
    s.LimitFileNameLen = v.LimitFileNameLen && length.has_value();
    s.MaxFileNameLen = s.LimitFileNameLen ? *length : 0;
}

TSettingsChanges SettingsChanges(const TKestrixSettings& before, const TKestrixSettings& after) {
    TSettingsChanges c;
    c.CompareModeChanged = before.CompareMode != after.CompareMode;
    c.MasterSelectModeChanged = before.SourceTarget != after.SourceTarget;
    // The window is maximized now only when the option was just turned on.
    c.MaximizeNow = after.MaximizeOnStartup && !before.MaximizeOnStartup;
    const bool wasMusic = before.CompareMode == TCompareMode::cmMusicTags;
    const bool isMusic = after.CompareMode == TCompareMode::cmMusicTags;
    // Include masks are filled only when moving into or out of music-tag mode; otherwise
    // IncludeMasks keeps its default.
    if (wasMusic != isMusic)
        c.IncludeMasks = StoredIncludeMasks(after, after.CompareMode);
    return c;
}

QString LayoutWithoutChecksum(const QString& layoutText) {
    std::optional<TColumnLayout> layout = ParseColumnLayout(layoutText);
    // Text that does not parse as a layout comes back unchanged.
    if (!layout)
        return layoutText;
    // Every CRC column is removed and the rest keep their order.
    std::erase_if(*layout, [](const TColumnLayoutItem& c) { return c.Tag == TKSXColumn::ecCRC; });
    return ColumnLayoutText(*layout);
}

} // namespace kestrix
