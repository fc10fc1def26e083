#pragma once

#include "scan/columns.h"
#include "scan/filerecords.h"

#include <QString>
#include <QStringList>

namespace kestrix {

// A size limit as the window's check box, edit and unit list give it (unit 0..3 = B, KB, MB, GB).
struct TSizeLimitInput {
    bool Checked = false;
    QString Text;
    int Unit = 0;
};

// Everything one search reads from the window and the settings.
struct TSearchOptions {
    QStringList Directories;        // include folders; master folders in master select mode
    QStringList ExcludeDirectories; // excluded folders; search-range folders in master select mode
    QString FileTypes = QStringLiteral("*.*");
    QString ExcludeTypes;
    TSizeLimitInput MinSize;
    TSizeLimitInput MaxSize;
    QString ListFile; // a duplicate list to search instead of walking folders

    TCompareMode CompareMode = TCompareMode::cmByteByByte;
    bool ScanSubdirectories = true;
    bool SkipZero = true;
    bool SkipSysFolders = true;
    bool SkipSysFiles = true;
    bool SkipTempFiles = true;
    bool SkipHiddenFiles = true;
    bool SkipCompressedFiles = false;
    bool AvoidRecycleBin = true;
    bool SourceTarget = false;
    bool DisableWildcardWarning = true;
    bool CompareFileNames = false;
    bool CompareFileExt = false;
    bool CompareFileSize = false;
    bool ExcludeEXIFTags = true;
    bool LimitFileNameLen = false;
    int MaxFileNameLen = 0;
    int CompareThreads = 0; // threads that read files in the content comparison; 0: one per core
    TKSXColumnSet CompareColumns = DefaultMusicCompareColumns;
};

} // namespace kestrix
