#pragma once

#include "core/base/languagefile.h"
#include "core/scan/columns.h"
#include "core/scan/filerecords.h"
#include "core/scan/scanlog.h"
#include "core/scan/searchoptions.h"
#include "core/settings/mailaccounts.h"

#include <cstdint>
#include <QString>
#include <QStringList>

namespace kestrix {

// The e-mail option set as a byte, bit n = n-th e-mail scan option: subfolders, from, to, subject,
// body size and body.
inline constexpr std::uint8_t DefaultOutlookOptions = 221;
// Bits 2..7: the six comparison fields.
inline constexpr std::uint8_t EmailFieldBits = 0xFC;
// A set without a field to compare is replaced by the default, wherever it comes from.
inline constexpr std::uint8_t OutlookOptionsOrDefault(std::uint8_t options) {
    return (options & EmailFieldBits) == 0 ? DefaultOutlookOptions : options;
}

inline constexpr char16_t DefaultMusicFileTypes[] =
    u"*.MP2|*.MP3|*.MP3PRO|*.WMA|*.OGG|*.FLAC|*.RA|*.RM|*.MP4|*.M4A";
inline constexpr char16_t DefaultPictureFileTypes[] =
    u"*.JPG|*.JPEG|*.JPE|*.PNG|*.WEBP|*.TIF|*.TIFF|*.GIF|*.BMP|*.HEIC|*.HEIF|*.AVIF";

// Every value of the settings file, starting with the values the program has before reading it.
struct TKestrixSettings : TSearchSettings {
    // Main
    int LangID = EnglishLangID;
    bool SaveState = true;
    bool CheckForUpdateOnStartup = true;
    bool MaximizeOnStartup = true;
    bool DisableMusicModeWarning = false;
    bool ShowQuickTips = true;
    int QuickTipIndex = -1;
    QString ListColumns; // result view in the three file modes
    bool EnableWizard = false;
    // AutoUpdate: the update server, host and ":port" (empty: the program never asks for updates)
    QString UpdateHost;

    // MusicTagMode
    QString MusicListColumns;

    // PictureMode
    QString PictureListColumns;

    // EmailScan
    QString EmailListColumns;
    std::uint8_t OutlookOptions = DefaultOutlookOptions;
    // EmailAccounts
    TMailAccountSettings MailAccounts;

    // CRC32Calc
    QString CRC32CalcListColumns;

    // Logging
    bool LoggingEnabled = false;
    bool AutoDeleteLogFiles = true;
    int DaysToKeepLogFiles = 7;
    bool LoggingDisableWarning = false;
    QString LogDirectory;
    std::uint16_t LogEventMask = BaseLogEventMask;

    // Actions: how much of the past the action journal keeps (0: no limit); the newest action
    // always stays.
    int JournalDaysToKeep = 90;
    int JournalMaxSizeMB = 100;

    // Masks: the stored include texts of the file modes and of music-tag mode, the exclude text.
    QString FileTypes = QStringLiteral("*.*");
    QString MusicFileTypes = QString::fromUtf16(DefaultMusicFileTypes);
    QString PictureFileTypes = QString::fromUtf16(DefaultPictureFileTypes);
    QString ExcludeFileTypes;

    // Directories
    bool RemoveEmpty = false;
    QStringList Directories;        // include folders
    QStringList ExcludeDirectories; // exclude folders
    QStringList SourceDirectories;  // master folders
    QStringList TargetDirectories;  // search-range folders

    bool operator==(const TKestrixSettings&) const = default;
};

// The stored include-mask text of a mode: MusicFileTypes in music-tag mode, PictureFileTypes in
// picture mode, else FileTypes.
QString& StoredIncludeMasks(TKestrixSettings& settings, TCompareMode mode);
const QString& StoredIncludeMasks(const TKestrixSettings& settings, TCompareMode mode);

// The stored column layout text of a mode.
QString& StoredListColumns(TKestrixSettings& settings, TCompareMode mode);
const QString& StoredListColumns(const TKestrixSettings& settings, TCompareMode mode);

inline bool HasLogEvent(const TKestrixSettings& s, TLogEvent event) {
    return (s.LogEventMask & (1u << static_cast<int>(event))) != 0;
}

} // namespace kestrix
