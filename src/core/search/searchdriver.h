#pragma once

#include "core/platform/specialfolders.h"
#include "core/scan/folderwalker.h"
#include "core/scan/scanlog.h"
#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/search/searchchecks.h"
#include "core/search/summary.h"

namespace kestrix {

class TEarlyReads;

class TSonveraBinding;
class TPictureDecoder;

struct TSearchContext {
    TScanLog* Log = nullptr; // open log, or none
    TScanObserver& Observer;
    const TSpecialFolders& Special;
    TTagReader TagReader;
    // In music mode: the tags are read after the walk on the search's threads, each with an
    // engine of this library, in place of TagReader.
    const TSonveraBinding* TagLibrary = nullptr;
    // Test seams of the checksum cache: a file-system type for every file system, a racy window.
    QString CacheFileSystemType = {};
    std::int64_t CacheRacyWindowNs = -1; // -1: the cache's own
    // In picture mode (required there): decodes the pictures after the walk, on the search's threads.
    const TPictureDecoder* PictureDecoder = nullptr;
};

// What a finished or interrupted search leaves for the window: statistics texts and the summary.
struct TSearchOutcome {
    bool Interrupted = false;
    TScanStatistics Statistics;
    QString TotalFilesText;
    QString DuplicateText;
    QString DiskUsingText;
    QString SelectedText; // only in master select mode
    std::int64_t SelectedCount = 0;
    std::int64_t SelectedSize = 0;
    QString StatusText;
    TSearchSummary Summary;
    std::int64_t InvalidListLines = 0;  // list-file lines passed over because they hold a NUL byte
    std::int64_t OverlongListLines = 0; // list-file lines passed over for being longer than MaxListLine
    // What could not be read (also in ScanState::Errors with paths and reasons).
    std::int64_t FoldersNotRead = 0;
    std::int64_t FilesNotRead = 0;
    std::int64_t FilesChanged = 0;
    // Folders named for the search that it did not search at all, with the reason.
    std::vector<TPassedOverRoot> PassedOver;
    // Files left out by their names as system files (*.dll, *.dat, …).
    std::int64_t SystemFilesPassedOver = 0;
    // Files the checksum cache answered for (not read); -1 when the search used no cache.
    std::int64_t FilesFromCache = -1;
    QStringList CacheNotes; // what went wrong with the cache (the search went on without it)
};

// Clears the previous results and marks a search as running.
void BeginSearch(ScanState& state);

// Parses the masks and walks the folders into FoundFiles, with the second pass of master select
// mode; the tables must be reserved.
// changeTimes, when given, gets the change time of each found file by its index.
void WalkSearchFolders(ScanState& state, const TSearchOptions& options, TSearchContext& context,
                       TEarlyReads* early = nullptr, std::vector<std::int64_t>* changeTimes = nullptr);

// Runs a search whose inputs passed the checks: walk (or list file), sort, compare, publish the
// tables, statistics and pre-selection. Runs on any one thread; stops early on StopRequested.
TSearchOutcome RunSearch(ScanState& state, const TSearchOptions& options, const TSizeLimits& limits,
                         TSearchContext& context);

// Writes Scan Finished, closes the log and marks the search as ended.
void EndSearch(ScanState& state, TScanLog* log);

} // namespace kestrix
