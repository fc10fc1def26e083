/*
 * Picks the comparison by compare mode. Both content modes go to the content comparison, while
 * file name, music tags and pictures go to their own comparisons, with settings taken from the
 * search options. cmOutlook returns without running a comparison.
 */
#include "core/compare/comparison.h"

#include "core/compare/contentcompare.h"
#include "core/compare/musiccompare.h"
#include "core/compare/namecompare.h"
#include "core/compare/picturecompare.h"

namespace kestrix {

void RunComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                   const TEarlyReads* early, TFileMemory* memory) {
    switch (options.CompareMode) {
    case TCompareMode::cmCRC32:
    case TCompareMode::cmByteByByte:
        CompareByContent(state, options, observer, early, memory);
        return;
    case TCompareMode::cmFileName: {
        TNameMatchOptions match;
        match.IncludeExt = options.CompareFileExt;
        match.IncludeSize = options.CompareFileSize;
        // A MaxChars of 0 is passed when the name length limit is switched off.
        match.MaxChars = options.LimitFileNameLen ? options.MaxFileNameLen : 0;
        CompareByFileNameOnly(state, match, options.SourceTarget, observer);
        return;
    }
    case TCompareMode::cmMusicTags:
        CompareByMusicTags(state, options.CompareColumns, options.SourceTarget, observer);
        return;
    case TCompareMode::cmPictures:
        // The similarity setting is turned into a distance limit before the picture comparison
        // runs.
        CompareBySimilarPictures(state, PictureDistanceLimit(options.PictureSimilarity), options.SourceTarget,
                                 observer);
        return;
    case TCompareMode::cmOutlook:
        return;
    }
}

} // namespace kestrix
