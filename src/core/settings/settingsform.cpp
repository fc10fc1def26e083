/*
 * Converts between the stored settings and the dialog's per-control values, and works out what the
 * dialog enables, refuses and reports. SettingsFormValues fills the controls from the settings,
 * SettingsFormEnabling derives enabled states from those values and the available back ends, and
 * ValidateSettingsForm and ShowsMusicModeNotice decide what OK does before StoreSettingsFormValues
 * writes the values back. SettingsChanges then compares the settings before and after for the main
 * window. Each box in the SettingsFormBoxes table is converted in both directions by the same
 * loop, so it needs no code of its own.
 */
#include "core/settings/settingsform.h"

#include "core/base/localtext.h"
#include "core/settings/columnlayout.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Bits count from 0: a set of 0b00000100 with bit 2 gives true.
bool HasBit(std::uint8_t set, int bit) {
    return (set & (1u << bit)) != 0;
}

// Surrounding spaces are ignored, so " 40 " gives 40; "0", "-3", "4.5" and empty text all give
// nothing.
std::optional<int> PositiveInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::span<const TSettingsBox> SettingsFormBoxes() {
    using V = TSettingsFormValues;
    using S = TKestrixSettings;
    // Static storage keeps the returned span valid for the whole program; Inverse marks boxes
    // whose setting says the opposite, such as the EXIF box against ExcludeEXIFTags.
    static constexpr TSettingsBox Boxes[] = {
        // File Search
        {"chkIncludeFilename", &V::IncludeFilename, &S::CompareFileNames, false},
        {"chkIncludeExtension", &V::IncludeExtension, &S::CompareFileExt, false},
        {"chkIncludeFileSize", &V::IncludeFileSize, &S::CompareFileSize, false},
        {"chkIncludeExif", &V::IncludeExifTags, &S::ExcludeEXIFTags, true},
        {"chkSkipTempFiles", &V::SkipTempFiles, &S::SkipTempFiles, false},
        {"chkProtectSysFiles", &V::ProtectSysFiles, &S::SkipSysFiles, false},
        {"chkSkipSysFolders", &V::SkipSysFolders, &S::SkipSysFolders, false},
        {"chkSkipCompressed", &V::SkipCompressedFiles, &S::SkipCompressedFiles, false},
        {"chkSkipZero", &V::SkipZero, &S::SkipZero, false},
        {"chkScanSubdirectories", &V::ScanSubdirectories, &S::ScanSubdirectories, false},
        {"chkAvoidRecycleBin", &V::AvoidRecycleBin, &S::AvoidRecycleBin, false},
        {"chkIncludeHidden", &V::IncludeHidden, &S::SkipHiddenFiles, true},
        {"chkRemoveEmpty", &V::RemoveEmpty, &S::RemoveEmpty, false},
        {"chkUseChecksumCache", &V::UseChecksumCache, &S::UseChecksumCache, false},
        {"chkMasterSelectMode", &V::MasterSelectMode, &S::SourceTarget, false},
        // Preferences
        {"chkSaveState", &V::SaveState, &S::SaveState, false},
        {"chkCheckForUpdates", &V::CheckForUpdates, &S::CheckForUpdateOnStartup, false},
        {"chkMaximize", &V::MaximizeOnStartup, &S::MaximizeOnStartup, false},
        {"chkShowQuickTips", &V::ShowQuickTips, &S::ShowQuickTips, false},
        {"chkDisableWildcardWarning", &V::DisableWildcardWarning, &S::DisableWildcardWarning, false},
        {"chkLaunchWizard", &V::LaunchWizard, &S::EnableWizard, false},
        // Logging
        {"chkEnableLogging", &V::EnableLogging, &S::LoggingEnabled, false},
        {"chkAutoDelete", &V::AutoDeleteLogFiles, &S::AutoDeleteLogFiles, false},
    };
    return Boxes;
}

TSettingsFormValues SettingsFormValues(const TKestrixSettings& s) {
    TSettingsFormValues v;
    v.CompareMode = s.CompareMode;
    v.PictureSimilarity = s.PictureSimilarity;
    for (const TSettingsBox& box : SettingsFormBoxes())
        v.*box.Value = s.*box.Setting != box.Inverse;
    // A limit that is on but has a length of 0 or less is shown as no limit, with an empty text.
    v.LimitFileNameLen = s.LimitFileNameLen && s.MaxFileNameLen > 0;
    v.FileNameLenText = v.LimitFileNameLen ? QString::number(s.MaxFileNameLen) : QString();
    v.LangID = s.LangID;
    v.UpdateHost = s.UpdateHost;

    v.LogDirectory = s.LogDirectory;
    v.DaysToKeepLogFiles = s.DaysToKeepLogFiles;
    // Box i edits event SettingsLogEvents[i], so the array order in the header decides which box
    // means which event.
    for (std::size_t i = 0; i < SettingsLogEvents.size(); ++i)
        v.LogEvents[i] = HasLogEvent(s, SettingsLogEvents[i]);
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i)
        v.MusicTags[i] = HasColumn(s.CompareColumns, SettingsMusicTags[i]);
    // Box i reads option bit SettingsEmailBits[i]; the first box, From, reads bit 2.
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        v.EmailFields[i] = HasBit(s.OutlookOptions, SettingsEmailBits[i]);
    v.ImapTimeoutSeconds = s.MailAccounts.ImapTimeoutSeconds;
    return v;
}

TSettingsFormEnabling SettingsFormEnabling(const TSettingsFormValues& v,
                                           const TSettingsFormContext& context) {
    using enum TCompareMode;
    TSettingsFormEnabling e;
    // Only the checksum and byte-by-byte modes compare content, so only they offer the file-name
    // and EXIF boxes; the file-name mode offers extension, size and length limit instead.
    const bool content = v.CompareMode == cmCRC32 || v.CompareMode == cmByteByByte;
    const bool names = v.CompareMode == cmFileName;
    e.IncludeFilename = content;
    e.IncludeExifTags = content;
    e.IncludeExtension = names;
    e.IncludeFileSize = names;
    e.LimitFileNameLen = names;
    e.FileNameLenEdit = names && v.LimitFileNameLen;
    e.LogEvents = v.EnableLogging;
    e.AutoDeleteLogFiles = v.EnableLogging;
    e.DaysToKeep = v.EnableLogging && v.AutoDeleteLogFiles;
    // The mode radio buttons depend on which back ends exist, the pages on the mode currently
    // chosen.
    e.MusicTagsMode = context.TagEngineAvailable;
    e.MusicTagsPage = v.CompareMode == cmMusicTags;
    e.EmailMode = context.MailStoreAvailable;
    e.EmailPage = v.CompareMode == cmOutlook;
    e.FileScanOptions = v.CompareMode != cmOutlook;
    e.PictureSimilarity = v.CompareMode == cmPictures;
    return e;
}

// Starts from a default-constructed value set, so every box not set true below ends unchecked.
TSettingsFormValues RestoreDefaultValues(const TSettingsFormValues& current) {
    TSettingsFormValues v;
    v.SaveState = true;
    v.ScanSubdirectories = true;
    v.AvoidRecycleBin = true;
    v.CheckForUpdates = true;
    v.MaximizeOnStartup = true;
    v.CompareMode = TCompareMode::cmCRC32;
    v.SkipZero = true;
    v.UseChecksumCache = true;
    v.ProtectSysFiles = true;
    v.SkipSysFolders = true;
    v.SkipTempFiles = true;
    v.IncludeExtension = true;
    v.DisableWildcardWarning = true;
    v.ShowQuickTips = true;
    v.AutoDeleteLogFiles = true;
    v.DaysToKeepLogFiles = 7;
    // The tag and e-mail boxes use the same index-to-column and index-to-bit mapping as
    // SettingsFormValues, read from the built-in default sets.
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i)
        v.MusicTags[i] = HasColumn(DefaultMusicCompareColumns, SettingsMusicTags[i]);
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        v.EmailFields[i] = HasBit(DefaultOutlookOptions, SettingsEmailBits[i]);
    v.ImapTimeoutSeconds = TMailAccountSettings::DefaultImapTimeoutSeconds;
    v.LangID = current.LangID;
    v.UpdateHost = current.UpdateHost;
    v.LogDirectory = current.LogDirectory;
    return v;
}

std::optional<TSettingsFormError> ValidateSettingsForm(const TSettingsFormValues& v) {
    // The length check comes first, so with both faults the Preferences page is shown; "abc" with
    // the limit ticked gives "'abc' is not a valid integer value".
    if (v.LimitFileNameLen && !PositiveInteger(v.FileNameLenText))
        return TSettingsFormError{TSettingsPage::spPreferences,
                                  FormatText(u"'%s' is not a valid integer value"_s, {v.FileNameLenText})};
    // Only music-tag mode needs a tag; any single ticked box passes.
    if (v.CompareMode == TCompareMode::cmMusicTags &&
        std::find(v.MusicTags.begin(), v.MusicTags.end(), true) == v.MusicTags.end())
        return TSettingsFormError{TSettingsPage::spMusicTags, LocalText("SelectOneMusicTag")};
    return std::nullopt;
}

bool ShowsMusicModeNotice(const TSettingsFormValues& v, const TKestrixSettings& stored) {
    // Only entering music mode from another mode counts; keeping it shows nothing.
    return v.CompareMode == TCompareMode::cmMusicTags && stored.CompareMode != TCompareMode::cmMusicTags &&
           !stored.DisableMusicModeWarning;
}

void StoreSettingsFormValues(const TSettingsFormValues& v, TKestrixSettings& s) {
    // The same != flip as in SettingsFormValues restores the stored sense of inverse boxes.
    for (const TSettingsBox& box : SettingsFormBoxes())
        s.*box.Setting = v.*box.Value != box.Inverse;
    s.DaysToKeepLogFiles = v.DaysToKeepLogFiles;
    // The bits of BaseLogEventMask stay set whatever the boxes say; each ticked box adds the bit
    // numbered by its event's value, so an event of value 3 adds 8.
    std::uint16_t events = BaseLogEventMask;
    for (std::size_t i = 0; i < SettingsLogEvents.size(); ++i)
        if (v.LogEvents[i])
            events |= static_cast<std::uint16_t>(1u << static_cast<int>(SettingsLogEvents[i]));
    s.LogEventMask = events;
    s.LogDirectory = v.LogDirectory;

    // Only the eight music-tag bits are cleared and set again, so any other columns in
    // CompareColumns are kept.
    TKSXColumnSet tags = s.CompareColumns;
    for (std::size_t i = 0; i < SettingsMusicTags.size(); ++i) {
        tags &= ~ColumnBit(SettingsMusicTags[i]);
        if (v.MusicTags[i])
            tags |= ColumnBit(SettingsMusicTags[i]);
    }
    s.CompareColumns = tags;

    // Each of the eight bits comes from one box; OutlookOptionsOrDefault decides what an empty set
    // becomes.
    std::uint8_t email = 0;
    for (std::size_t i = 0; i < SettingsEmailBits.size(); ++i)
        if (v.EmailFields[i])
            email |= static_cast<std::uint8_t>(1u << SettingsEmailBits[i]);
    s.OutlookOptions = OutlookOptionsOrDefault(email);
    // A timeout of 0 becomes 1, and one above the maximum becomes the maximum.
    s.MailAccounts.ImapTimeoutSeconds =
        std::clamp(v.ImapTimeoutSeconds, 1, TMailAccountSettings::MaxImapTimeoutSeconds);

    s.CompareMode = v.CompareMode;
    s.PictureSimilarity = std::clamp(v.PictureSimilarity, MinPictureSimilarity, MaxPictureSimilarity);
    s.LangID = v.LangID;
    s.UpdateHost = v.UpdateHost.trimmed();
    // With the box ticked but "0" as text, the limit is stored off with length 0.
    const std::optional<int> length = PositiveInteger(v.FileNameLenText);
    s.LimitFileNameLen = v.LimitFileNameLen && length.has_value();
    s.MaxFileNameLen = s.LimitFileNameLen ? *length : 0;
}

TSettingsChanges SettingsChanges(const TKestrixSettings& before, const TKestrixSettings& after) {
    TSettingsChanges c;
    c.CompareModeChanged = before.CompareMode != after.CompareMode;
    c.MasterSelectModeChanged = before.SourceTarget != after.SourceTarget;
    // Only a switch from off to on maximises at once; switching it off leaves the window as it is.
    c.MaximizeNow = after.MaximizeOnStartup && !before.MaximizeOnStartup;
    // The masks are the same setting when both modes keep them in one place.
    if (&StoredIncludeMasks(before, before.CompareMode) != &StoredIncludeMasks(before, after.CompareMode))
        c.IncludeMasks = StoredIncludeMasks(after, after.CompareMode);
    return c;
}

QString LayoutWithoutChecksum(const QString& layoutText) {
    // An unreadable layout comes back unchanged; otherwise every checksum column is removed and
    // the text rebuilt.
    std::optional<TColumnLayout> layout = ParseColumnLayout(layoutText);
    if (!layout)
        return layoutText;
    std::erase_if(*layout, [](const TColumnLayoutItem& c) { return c.Tag == TKSXColumn::ecCRC; });
    return ColumnLayoutText(*layout);
}

} // namespace kestrix
