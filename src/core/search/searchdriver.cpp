/*
 * Drives one search from its inputs to a finished outcome. BeginSearch marks the state busy and
 * clears it, RunSearch fills and compares the tables, and EndSearch closes the log and marks the
 * state idle again; they are called in that order. RunSearch either loads a list file or walks the
 * roots, optionally overlapping the walk with early content reads and a checksum cache, then reads
 * tags or pictures, sorts, compares and turns the tables and error counts into statistics, texts
 * and a summary. StopRequested is checked between phases, so a stopped search still publishes its
 * partial numbers.
 */
#include "core/search/searchdriver.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/cache/checksumcache.h"
#include "core/compare/comparepool.h"
#include "core/compare/comparison.h"
#include "core/compare/earlyreads.h"
#include "core/compare/picturepool.h"
#include "core/compare/sorting.h"
#include "core/compare/tagpool.h"
#include "core/scan/listfile.h"
#include "core/scan/maskparse.h"
#include "core/scan/readplan.h"
#include "core/search/statisticstexts.h"

#include <QDeadlineTimer>
#include <stdexcept>
#include <unordered_set>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

void LogSearchStart(TScanLog* log, const TSearchOptions& options, const TSizeLimits& limits) {
    if (log == nullptr)
        return;
    log->LogEvent(TLogEvent::leScanStarted, {}, {});
    // A minimum of 0 is shown as any size; the maximum goes by UpperLimitSet, not its value.
    log->LogEvent(TLogEvent::leInfo, LocalText("MinFileSize"),
                  limits.MinFileSize == 0 ? LocalText("AnySize")
                                          : SizeToText(static_cast<std::int64_t>(limits.MinFileSize)));
    log->LogEvent(TLogEvent::leInfo, LocalText("MaxFileSize"),
                  !limits.UpperLimitSet ? LocalText("AnySize")
                                        : SizeToText(static_cast<std::int64_t>(limits.MaxFileSize)));
    log->LogEvent(TLogEvent::leInfo, LocalText("IncludeMasks"), options.FileTypes);
    log->LogEvent(TLogEvent::leInfo, LocalText("ExcludeMasks"),
                  options.ExcludeTypes.isEmpty() ? LocalText("NotSpecified") : options.ExcludeTypes);
}

// The order the comparison expects; descending is returned through the parameter. Name mode with
// sizes sorts by size and name descending, else by name and folder ascending; music tags
// ascending; the other modes by size descending, with the name too when names are compared.
TComparator FoundFilesOrder(const TSearchOptions& options, bool& descending) {
    switch (options.CompareMode) {
    case TCompareMode::cmFileName:
        descending = options.CompareFileSize;
        return options.CompareFileSize ? TComparator::OrderBySizeAndName : TComparator::OrderByNameAndFolder;
    case TCompareMode::cmMusicTags:
        descending = false;
        return TComparator::OrderByMusicTags;
    default:
        descending = true;
        return options.CompareFileNames ? TComparator::OrderBySizeAndName : TComparator::OrderBySize;
    }
}

void SortFoundFiles(ScanState& state, const TSearchOptions& options, TScanObserver& observer) {
    observer.StatusChanged(u" "_s + LocalText("StatusPrepareFileList"));
    bool descending = false;
    const TComparator comparator = FoundFilesOrder(options, descending);
    TCompareContext context{&state.PathTable, options.CompareColumns};
    // StopRequested lets a stop end the sort, and the callback keeps the window answering during
    // it.
    SortFileList(state.FoundFiles, 0, state.LastFoundIndex(), descending, comparator, context,
                 &state.StopRequested, [&observer] { observer.ProcessMessages(); });
}

void FinishTables(ScanState& state) {
    state.TrimResults();
    // Swapping with an empty list frees the found list's capacity, which is no longer needed once
    // the results are trimmed.
    TFileList().swap(state.FoundFiles);
    state.BuildSortList();
    // Outside CRC32 mode the results keep no checksum.
    if (state.CompareMode != TCompareMode::cmCRC32)
        for (TFileInfoType& file : state.DupFiles)
            file.Crc32 = 0;
}

void PreSelectTargets(ScanState& state, TSearchOutcome& outcome) {
    std::unordered_set<TFileId, TFileIdHash> counted; // a hard link adds no size twice
    for (TFileInfoType& file : state.DupFiles) {
        // Entries below FirstTargetPathIndex came from the source walk; only targets are selected.
        if (file.PathInd < state.FirstTargetPathIndex)
            continue;
        file.Selected = true;
        ++outcome.SelectedCount;
        // Hard links count their size once per device and inode; files with one link or no
        // recorded inode always count. Two results that are links of one inode are both selected
        // but add Size once.
        if (file.Links <= 1 || file.Inode == 0 || counted.insert(state.FileIdOf(file)).second)
            outcome.SelectedSize += file.Size;
    }
    outcome.SelectedText = SelectedCountText(outcome.SelectedCount, outcome.SelectedSize);
}

void Publish(const ScanState& state, std::int64_t filesScanned, TSearchOutcome& outcome) {
    TScanStatistics& s = outcome.Statistics;
    s = ResultStatistics(state, filesScanned);
    // A stopped search leaves the progress as it was.
    s.ProgressPercent = state.StopRequested ? TScanStatistics::ProgressUnchanged : 100;
    TStatisticsTexts texts = StatisticsTexts(s);
    outcome.TotalFilesText = std::move(texts.TotalFiles);
    outcome.DuplicateText = std::move(texts.Duplicates);
    outcome.DiskUsingText = std::move(texts.DiskUsing);
}

// Logs the errors recorded from index from onward, and nothing when the log does not take errors.
void LogErrors(const ScanState& state, TScanLog* log, std::size_t from) {
    if (log == nullptr || !log->Logs(TLogEvent::leError))
        return;
    for (const TScanError& e : state.Errors.Since(from))
        log->LogEvent(TLogEvent::leError, e.Path, e.Reason);
}

// Passes everything on and keeps the walk's notices about the roots themselves: a root passed over
// (a pseudo file system, a link) explains an empty result; a notice about a subfolder does not.
class TRootNoticeRecorder : public TScanObserver {
public:
    TRootNoticeRecorder(TScanObserver& inner, const TSearchOptions& options,
                        std::vector<TPassedOverRoot>& passedOver)
        : FInner(inner), FPassedOver(passedOver) {
        // Roots are kept with a trailing slash, and FolderPassedOver's folder is compared to them
        // as it comes.
        for (const QStringList* list : {&options.Directories, &options.ExcludeDirectories})
            for (const QString& root : *list)
                FRoots << WithTrailingSlash(root);
    }
    void ProcessMessages() override { FInner.ProcessMessages(); }
    void StatusChanged(const QString& status) override { FInner.StatusChanged(status); }
    void RootChanged(const QString& root) override { FInner.RootChanged(root); }
    void FolderScanned(const QString& folder, std::int64_t filesFound) override {
        FInner.FolderScanned(folder, filesFound);
    }
    void FolderPassedOver(const QString& folder, const QString& reason) override {
        // Only notices whose folder is exactly a root are kept; every notice is still passed on.
        if (FRoots.contains(folder))
            FPassedOver.push_back(PassedOverNotice(folder, reason));
        FInner.FolderPassedOver(folder, reason);
    }
    void CurrentFileChanged(const QString& path) override { FInner.CurrentFileChanged(path); }
    void StatisticsChanged(const TScanStatistics& statistics) override {
        FInner.StatisticsChanged(statistics);
    }

private:
    TScanObserver& FInner;
    std::vector<TPassedOverRoot>& FPassedOver;
    QStringList FRoots;
};

// The checksum cache serves the content modes, music mode with its tags read after the walk and
// picture mode; not
// a list file (no change times), nor EXIF ranges (their digests are of other bytes).
std::unique_ptr<TChecksumCache> OpenSearchCache(const ScanState& state, const TSearchOptions& options,
                                                const TSearchContext& context, bool pooledTags) {
    // Content modes qualify only without EXIF ranges.
    const bool content =
        (options.CompareMode == TCompareMode::cmCRC32 || options.CompareMode == TCompareMode::cmByteByByte) &&
        !options.ExcludeEXIFTags;
    const bool pictures = options.CompareMode == TCompareMode::cmPictures;
    // No cache when it is turned off, for a list file, or for a mode it does not serve.
    if (!options.UseChecksumCache || !options.ListFile.isEmpty() || !(content || pooledTags || pictures))
        return nullptr;
    TChecksumCacheOptions c;
    c.Path = options.ChecksumCachePath;
    c.Refresh = options.RefreshChecksumCache;
    c.AnyFileSystem = options.ChecksumCacheAnyFileSystem;
    c.MaxAgeDays = options.ChecksumCacheDays;
    c.MaxSizeMB = options.ChecksumCacheMaxSizeMB;
    c.FileSystemType = context.CacheFileSystemType;
    // A negative value leaves the cache option's own default.
    if (context.CacheRacyWindowNs >= 0)
        c.RacyWindowNs = context.CacheRacyWindowNs;
    // A cache that turns out unusable is still returned; RunSearch then reads nothing from it but
    // still finishes it for its notes.
    return std::make_unique<TChecksumCache>(state, std::move(c));
}

void FinishSearchCache(TChecksumCache& cache, TScanLog* log, TSearchOutcome& outcome) {
    cache.Finish();
    // The counts are read after Finish; each note goes to the log as an error.
    outcome.FilesFromCache = cache.Answered();
    outcome.CacheNotes = cache.Notes();
    if (log != nullptr)
        for (const QString& note : outcome.CacheNotes)
            log->LogEvent(TLogEvent::leError, u"Checksum cache"_s, note);
}

QString CacheHtml(const TSearchOutcome& outcome) {
    QString html;
    // The cache line appears only when at least one file was answered from it.
    if (outcome.FilesFromCache > 0)
        html += u"<br/><br/>Files answered from the checksum cache: <b>%1</b>."_s.arg(
            CountToText(outcome.FilesFromCache));
    for (const QString& note : outcome.CacheNotes)
        html += u"<br/><br/>"_s + note.toHtmlEscaped();
    return html;
}

} // namespace

void WalkSearchFolders(ScanState& state, const TSearchOptions& options, TSearchContext& context,
                       TEarlyReads* early, std::vector<std::int64_t>* changeTimes) {
    // The masks go into the state before the walker is made, since the walker takes the state.
    state.IncludeMaskArr = ParseIncludeMasks(options.FileTypes);
    state.ExcludeMaskArr = ParseExcludeMasks(options.ExcludeTypes);
    TFolderWalker walker(state, options, context.Special, context.Log, context.Observer, context.TagReader);
    walker.SetFileSink(early);
    walker.SetChangeTimes(changeTimes);
    walker.WalkRootList(options.Directories, options.ExcludeDirectories);
    // Source-target mode walks the second list with the roles swapped: the target folders as
    // roots, the source folders excluded. FirstTargetPathIndex is the first path entry this walk
    // adds, so lower entries belong to sources. A stop during the first walk skips it.
    if (options.SourceTarget && !state.StopRequested) {
        state.FirstTargetPathIndex = state.LastPathIndex() + 1;
        walker.WalkRootList(options.ExcludeDirectories, options.Directories);
    }
}

void BeginSearch(ScanState& state) {
    // StopRequested starts true and is cleared here; Reset follows the flags.
    state.Idle = false;
    state.StopRequested = false;
    state.ComparePhase = false;
    // The timer's milliseconds wrap to 32 bits.
    state.ScanStartTick = static_cast<std::uint32_t>(QDeadlineTimer::current().deadline());
    state.Reset();
}

TSearchOutcome RunSearch(ScanState& state, const TSearchOptions& options, const TSizeLimits& limits,
                         TSearchContext& context) {
    // Refused before the tables are touched.
    if (options.CompareMode == TCompareMode::cmPictures && context.PictureDecoder == nullptr)
        throw std::invalid_argument("a picture search needs a picture decoder");
    TSearchOutcome outcome;
    state.CompareMode = options.CompareMode;
    state.MinFileSize = limits.MinFileSize;
    state.MaxFileSize = limits.MaxFileSize;
    state.ReserveForWalk();
    // With a tag library in music mode, tags are read after the walk on a pool; the walk then gets
    // an empty reader. The swap puts the chosen reader into the context and keeps the caller's,
    // which the swap after the walk puts back.
    const bool pooledTags = context.TagLibrary != nullptr && options.CompareMode == TCompareMode::cmMusicTags;
    TTagReader inlineReader = pooledTags ? TTagReader() : context.TagReader;
    std::swap(context.TagReader, inlineReader);
    std::unique_ptr<TChecksumCache> cache = OpenSearchCache(state, options, context, pooledTags);
    // usedCache is null when there is no cache or it cannot be used; the cache object itself stays
    // for FinishSearchCache.
    TChecksumCache* usedCache = cache && cache->Usable() ? cache.get() : nullptr;
    // The walk and the reading overlap where the reads cannot depend on anything the walk has not
    // seen yet: runs by size alone, no EXIF ranges; one reading thread reads in list order. What
    // the cache knows is not read (CRC32 mode: byte mode takes no digest from it).
    std::unique_ptr<TEarlyReads> early;
    const int depth = ChooseReadPlan(options).Depth;
    // Early reads start only with more than one read in flight, no list file, no name comparison,
    // no EXIF ranges and a content mode.
    if (options.ListFile.isEmpty() && depth > 1 && !options.CompareFileNames && !options.ExcludeEXIFTags &&
        (options.CompareMode == TCompareMode::cmCRC32 || options.CompareMode == TCompareMode::cmByteByByte)) {
        TEarlyReads::TKnownFirst known;
        // Only CRC32 mode asks the cache which first blocks it already knows.
        if (usedCache != nullptr && options.CompareMode == TCompareMode::cmCRC32)
            known = [usedCache](std::size_t index, const TFileInfoType& file) {
                return usedCache->KnowsFirstBlock(index, file);
            };
        early = std::make_unique<TEarlyReads>(depth, state.StopRequested, std::move(known));
    }
    if (!options.ListFile.isEmpty()) {
        const TListFileSkips skips =
            LoadListFile(state, options.ListFile, options.CompareMode, context.TagReader, &context.Special);
        outcome.InvalidListLines = skips.WithNul;
        outcome.OverlongListLines = skips.TooLong;
        // The state was reset, so the errors from 0 are those of the list load.
        LogErrors(state, context.Log, 0);
    } else {
        LogSearchStart(context.Log, options, limits);
        // The roots passed over before the walk come first; the recorder adds those the walk
        // reports.
        outcome.PassedOver = PassedOverRoots(options, context.Special);
        TRootNoticeRecorder recorder(context.Observer, options, outcome.PassedOver);
        // The caller's context with the recorder as observer.
        TSearchContext walkContext{context.Log,
                                   recorder,
                                   context.Special,
                                   context.TagReader,
                                   context.TagLibrary,
                                   context.CacheFileSystemType,
                                   context.CacheRacyWindowNs,
                                   context.PictureDecoder};
        WalkSearchFolders(state, options, walkContext, early.get(),
                          usedCache != nullptr ? &usedCache->ChangeTimes() : nullptr);
    }
    // Ends the reading that overlapped the walk; the comparison still gets the object.
    if (early)
        early->Finish();
    // Puts the caller's tag reader back in the context.
    std::swap(context.TagReader, inlineReader);
    if (pooledTags && !state.StopRequested)
        ReadFoundTags(state, *context.TagLibrary, options.CompareThreads, usedCache);
    if (options.CompareMode == TCompareMode::cmPictures && !state.StopRequested)
        ReadFoundPictures(state, *context.PictureDecoder, options.CompareThreads, usedCache);
    state.Trim();
    // Counted after Trim and before the comparison, and also when stopped.
    const std::int64_t filesScanned = state.LastFoundIndex() + 1;
    if (!state.StopRequested)
        SortFoundFiles(state, options, context.Observer);
    state.ReserveResults();
    if (!state.StopRequested) {
        // ComparePhase is atomic, so other threads can read it during the comparison.
        state.ComparePhase = true;
        // The walk logged its errors itself, so only the comparison's are logged below.
        const std::size_t walkErrors = state.Errors.List().size(); // logged by the walk already
        RunComparison(state, options, context.Observer, early.get(), usedCache);
        LogErrors(state, context.Log, walkErrors);
    }
    // The early reads hold a callback that uses usedCache, so they go before the cache is
    // finished.
    early.reset();
    if (cache)
        FinishSearchCache(*cache, context.Log, outcome);
    // The tables are trimmed before Publish reads them for the statistics.
    FinishTables(state);
    Publish(state, filesScanned, outcome);
    if (options.SourceTarget)
        PreSelectTargets(state, outcome);
    context.Observer.StatisticsChanged(outcome.Statistics);
    // Read at the end, so a stop at any phase counts.
    outcome.Interrupted = state.StopRequested;
    outcome.FoldersNotRead = state.Errors.Count(TScanError::TKind::FolderNotRead);
    outcome.FilesNotRead = state.Errors.Count(TScanError::TKind::FileNotRead);
    outcome.FilesChanged = state.Errors.Count(TScanError::TKind::FileChanged);
    outcome.StatusText =
        u" "_s + LocalText(outcome.Interrupted ? "StatusSearchInterrupted" : "StatusSearchFinished");
    outcome.Summary =
        BuildSearchSummary(outcome.TotalFilesText, state.LastDupIndex() + 1, outcome.Statistics.Groups,
                           outcome.Statistics.Duplicates, state.DupSizeTotal, outcome.Interrupted);
    // The line is added only when one of the three counts is above 0.
    if (outcome.FoldersNotRead + outcome.FilesNotRead + outcome.FilesChanged > 0)
        outcome.Summary.Body += u"<br/><br/>Folders not read: <b>%1</b>; files not read: <b>%2</b>; files "
                                u"changed since the search: <b>%3</b> (see the scan log)."_s.arg(
                                    CountToText(outcome.FoldersNotRead), CountToText(outcome.FilesNotRead),
                                    CountToText(outcome.FilesChanged));
    outcome.Summary.Body += PassedOverHtml(outcome.PassedOver);
    outcome.SystemFilesPassedOver = state.SystemFilesPassedOver;
    outcome.Summary.Body += SystemFilesPassedOverHtml(outcome.SystemFilesPassedOver);
    outcome.Summary.Body += CacheHtml(outcome);
    // A result without duplicates (picture 0) gets the passed-over picture when roots or system
    // files were left out, since they may explain it; the interrupted picture stays.
    if ((!outcome.PassedOver.empty() || outcome.SystemFilesPassedOver > 0) &&
        outcome.Summary.PictureIndex == 0)
        outcome.Summary.PictureIndex = SummaryPassedOverPicture;
    return outcome;
}

void EndSearch(ScanState& state, TScanLog* log) {
    if (log != nullptr && log->IsOpen()) {
        log->LogEvent(TLogEvent::leScanFinished, {}, {});
        log->CloseLog();
    }
    // StopRequested goes back to true, its value before any search, and Idle frees the tables.
    state.StopRequested = true;
    state.Idle = true;
}

} // namespace kestrix
