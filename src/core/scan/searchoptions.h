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
    QString ListFile;       // a duplicate list to search instead of walking folders
    int CompareThreads = 0; // threads that read files in the content comparison; 0: one per core
};

} // namespace kestrix
