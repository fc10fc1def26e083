#pragma once

#include "core/settings/settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QString>
#include <span>

namespace kestrix {

// What the settings dialog shows: one value per control, "inverse" boxes already negated. The
// dialog works on this copy; only OK writes it back into the settings.
enum class TSettingsPage { spFileSearch, spPreferences, spLogging, spMusicTags, spEmail, spTools };

// The seven log event boxes in the order of the dialog: File Found, File Skipped, Folder Scanned,
// Folder Skipped, File Renamed, File Moved, File Deleted.
inline constexpr std::array<TLogEvent, 7> SettingsLogEvents{
    TLogEvent::leFileFound,     TLogEvent::leFileSkipped, TLogEvent::leFolderScanned,
    TLogEvent::leFolderSkipped, TLogEvent::leFileRenamed, TLogEvent::leFileMoved,
    TLogEvent::leFileDeleted};

// The eight music tag boxes: Title .. Bit rate.
inline constexpr std::array<TKSXColumn, 8> SettingsMusicTags{
    TKSXColumn::ecTagTitle, TKSXColumn::ecTagArtist, TKSXColumn::ecTagAlbum,    TKSXColumn::ecTagTrack,
    TKSXColumn::ecTagYear,  TKSXColumn::ecTagGenre,  TKSXColumn::ecTagDuration, TKSXColumn::ecTagBitRate};

// The eight e-mail boxes in dialog order and the option bit each edits: From, To, Subject,
// Received Date, Body Size, Content, Subfolders, Case Sensitive.
inline constexpr std::array<int, 8> SettingsEmailBits{2, 3, 4, 5, 6, 7, 0, 1};

struct TSettingsFormValues {
    // File Search
    TCompareMode CompareMode = TCompareMode::cmCRC32;
    bool IncludeFilename = false;
    bool IncludeExtension = false;
    bool IncludeFileSize = false;
    bool IncludeExifTags = false; // inverse of ExcludeEXIFTags
    bool SkipTempFiles = false;
    bool ProtectSysFiles = false;
    bool SkipSysFolders = false;
    bool SkipCompressedFiles = false;
    bool SkipZero = false;
    bool ScanSubdirectories = false;
    bool AvoidRecycleBin = false;
    bool IncludeHidden = false; // inverse of SkipHiddenFiles
    bool RemoveEmpty = false;
    bool MasterSelectMode = false;
    bool UseChecksumCache = false;
    int PictureSimilarity = DefaultPictureSimilarity; // 1 strict … 10 loose
    // Preferences
    bool SaveState = false;
    bool CheckForUpdates = false;
    bool MaximizeOnStartup = false;
    bool ShowQuickTips = false;
    bool DisableWildcardWarning = false;
    bool LaunchWizard = false;
    bool LimitFileNameLen = false;
    QString FileNameLenText;
    int LangID = EnglishLangID;
    QString UpdateHost; // empty: no update checks
    // Logging
    bool EnableLogging = false;
    QString LogDirectory;
    bool AutoDeleteLogFiles = false;
    int DaysToKeepLogFiles = 7;
    std::array<bool, 7> LogEvents{};
    // Music Tags
    std::array<bool, 8> MusicTags{};
    // E-mails
    std::array<bool, 8> EmailFields{};
    int ImapTimeoutSeconds = TMailAccountSettings::DefaultImapTimeoutSeconds; // 1 to 3600

    bool operator==(const TSettingsFormValues&) const = default;
};

// A check box of the dialog that edits one yes/no setting, shown inverted where the setting says
// the opposite. The one table of these boxes: the dialog binds its boxes by it, the conversions
// below and the tests read it.
struct TSettingsBox {
    const char* Control; // the dialog's object name
    bool TSettingsFormValues::*Value;
    bool TKestrixSettings::*Setting;
    bool Inverse;
};
std::span<const TSettingsBox> SettingsFormBoxes();

// What the running program offers: a mode whose back end is missing cannot be chosen.
struct TSettingsFormContext {
    bool TagEngineAvailable = false;
    bool MailStoreAvailable = false;
};

// Enabled state of the dependent controls (UpdateControls).
struct TSettingsFormEnabling {
    bool IncludeFilename = false;
    bool IncludeExifTags = false;
    bool IncludeExtension = false;
    bool IncludeFileSize = false;
    bool LimitFileNameLen = false;
    bool FileNameLenEdit = false;
    bool LogEvents = false; // the seven event boxes and the log folder
    bool AutoDeleteLogFiles = false;
    bool DaysToKeep = false;
    bool MusicTagsMode = false; // the "Compare Music Tags" radio button
    bool MusicTagsPage = false; // the page and its eight boxes
    bool EmailMode = false;     // the "E-mails (Maildir, IMAP)" radio button
    bool EmailPage = false;
    bool FileScanOptions = false;   // the group of file-scan options
    bool PictureSimilarity = false; // the "Similarity" of the picture mode

    bool operator==(const TSettingsFormEnabling&) const = default;
};

// The controls loaded from the settings (the file-name length only when it limits anything).
TSettingsFormValues SettingsFormValues(const TKestrixSettings& settings);

TSettingsFormEnabling SettingsFormEnabling(const TSettingsFormValues& values,
                                           const TSettingsFormContext& context);

// "Restore Defaults": every control to its default; the language, the log folder and the notice
// flags (which the dialog does not show) are kept.
TSettingsFormValues RestoreDefaultValues(const TSettingsFormValues& current);

// Why OK is refused: the page to show and the error text.
struct TSettingsFormError {
    TSettingsPage Page;
    QString Message;
};
// The checks of OK in their order: a file-name length that is no integer above 0, then music-tag
// mode without a tag.
std::optional<TSettingsFormError> ValidateSettingsForm(const TSettingsFormValues& values);

// Whether OK should show the music-mode notice: music-tag mode newly chosen and not switched off.
bool ShowsMusicModeNotice(const TSettingsFormValues& values, const TKestrixSettings& stored);

// OK: stores the values into the settings. The e-mail set without a comparison field becomes the
// default set; a length text that is not an integer switches the limit off.
void StoreSettingsFormValues(const TSettingsFormValues& values, TKestrixSettings& settings);

// What the main window does after OK, from the settings before and after.
struct TSettingsChanges {
    bool CompareModeChanged = false;
    bool MasterSelectModeChanged = false;
    bool MaximizeNow = false;
    // The include-mask text to show when the mode now keeps its masks elsewhere (music-tag or
    // picture mode entered or left).
    std::optional<QString> IncludeMasks;
};
TSettingsChanges SettingsChanges(const TKestrixSettings& before, const TKestrixSettings& after);

// The layout text without the checksum column; the text itself when it has none or is unreadable.
QString LayoutWithoutChecksum(const QString& layoutText);

} // namespace kestrix
