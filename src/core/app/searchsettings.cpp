/*
 * Builds the options a search runs with from the stored settings. Most fields are copied one to
 * one. The folder lists and include masks depend on the mode.
 */
#include "app/searchsettings.h"

namespace kestrix {

namespace {

// The limit's enable flag, text and unit are passed on as stored; the text is not parsed here.
TSizeLimitInput LimitInput(const TSizeLimitSetting& s) {
    return {s.Enable, s.Text, s.Unit};
}

} // namespace

TSearchOptions SearchOptionsFromSettings(const TKestrixSettings& s) {
    TSearchOptions o;
    o.CompareMode = s.CompareMode;
    // In source/target mode the source folders are searched and the target folders go into
    // ExcludeDirectories. Otherwise the plain include and exclude lists are used.
    o.Directories = s.SourceTarget ? s.SourceDirectories : s.Directories;
    o.ExcludeDirectories = s.SourceTarget ? s.TargetDirectories : s.ExcludeDirectories;
    // Include masks come from StoredIncludeMasks for the current compare mode, not from one fixed
    // list.
    o.FileTypes = StoredIncludeMasks(s, s.CompareMode);
    o.ExcludeTypes = s.ExcludeFileTypes;
    o.MinSize = LimitInput(s.MinSize);
    o.MaxSize = LimitInput(s.MaxSize);
    o.ScanSubdirectories = s.ScanSubdirectories;
    o.SkipZero = s.SkipZero;
    o.SkipSysFolders = s.SkipSysFolders;
    o.SkipSysFiles = s.SkipSysFiles;
    o.SkipTempFiles = s.SkipTempFiles;
    o.SkipHiddenFiles = s.SkipHiddenFiles;
    o.SkipCompressedFiles = s.SkipCompressedFiles;
    o.AvoidRecycleBin = s.AvoidRecycleBin;
    o.SourceTarget = s.SourceTarget;
    o.DisableWildcardWarning = s.DisableWildcardWarning;
    o.CompareFileNames = s.CompareFileNames;
    o.CompareFileExt = s.CompareFileExt;
    o.CompareFileSize = s.CompareFileSize;
    o.ExcludeEXIFTags = s.ExcludeEXIFTags;
    o.LimitFileNameLen = s.LimitFileNameLen;
    o.MaxFileNameLen = s.MaxFileNameLen;
    o.CompareColumns = s.CompareColumns;
    return o;
}

} // namespace kestrix
