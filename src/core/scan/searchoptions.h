#pragma once

#include "core/scan/columns.h"
#include "core/scan/filerecords.h"

#include <QString>
#include <QStringList>

namespace kestrix {

// A size limit as the check box, the edit and the unit list hold it (unit 0..3 = B, KB, MB, GB).
struct TSizeLimitSetting {
    bool Enable = false;
    QString Text = QStringLiteral("0");
    int Unit = 1;

    bool operator==(const TSizeLimitSetting&) const = default;
};

// The "Similarity" of the picture mode: strict (1) to loose (10).
inline constexpr int MinPictureSimilarity = 1;
inline constexpr int MaxPictureSimilarity = 10;
inline constexpr int DefaultPictureSimilarity = 5;

// The options of the walk and the comparison, as the settings file keeps them and a search reads
// them: the settings and the inputs of one search both are one of these, so an option is declared
// here once and copied with the rest.
struct TSearchSettings {
    TCompareMode CompareMode = TCompareMode::cmByteByByte;
    bool ScanSubdirectories = true;
    bool AvoidRecycleBin = true;
    bool DisableWildcardWarning = true;
    bool CompareFileNames = false;
    bool CompareFileExt = false;
    bool CompareFileSize = false;
    bool SourceTarget = false;
    bool ExcludeEXIFTags = true;
    bool LimitFileNameLen = false;
    int MaxFileNameLen = 0;
    TKSXColumnSet CompareColumns = DefaultMusicCompareColumns; // the tags music-tag mode compares
    int IoDepth = 0; // reads kept in flight; 0: chosen for the disk searched
    int PictureSimilarity = DefaultPictureSimilarity;

    // Checksum cache: what searches read of files is kept for the next search of unchanged files.
    bool UseChecksumCache = true;
    int ChecksumCacheDays = 90; // entries unused for longer are removed; 0: never for age
    int ChecksumCacheMaxSizeMB = 256;
    bool ChecksumCacheAnyFileSystem = false; // also where change times cannot be trusted

    // Exclude Files
    bool SkipZero = true;
    bool SkipSysFolders = true;
    bool SkipSysFiles = true;
    bool SkipTempFiles = true;
    bool SkipHiddenFiles = true;
    bool SkipCompressedFiles = false;

    TSizeLimitSetting MinSize;
    TSizeLimitSetting MaxSize;

    bool operator==(const TSearchSettings&) const = default;
};

// Everything one search reads from the window and the settings.
struct TSearchOptions : TSearchSettings {
    QStringList Directories;        // include folders; master folders in master select mode
    QStringList ExcludeDirectories; // excluded folders; search-range folders in master select mode
    QString FileTypes = QStringLiteral("*.*");
    QString ExcludeTypes;
    QString ListFile;                  // a duplicate list to search instead of walking folders
    int CompareThreads = 0;            // threads for processor work (tag reading, hashing); 0: one per core
    bool RefreshChecksumCache = false; // read everything again and keep that in the cache
    QString ChecksumCachePath;         // empty: the user's cache folder
};

} // namespace kestrix
