#include "core/compare/comparison.h"

#include "core/compare/contentcompare.h"
#include "core/compare/musiccompare.h"
#include "core/compare/namecompare.h"

namespace kestrix {

void RunComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer,
                   const TEarlyReads* early) {
    switch (options.CompareMode) {
    case TCompareMode::cmCRC32:
    case TCompareMode::cmByteByByte:
        CompareByContent(state, options, observer, early);
        return;
    case TCompareMode::cmFileName: {
        TNameMatchOptions match;
        match.IncludeExt = options.CompareFileExt;
        match.IncludeSize = options.CompareFileSize;
        match.MaxChars = options.LimitFileNameLen ? options.MaxFileNameLen : 0;
        CompareByFileNameOnly(state, match, options.SourceTarget, observer);
        return;
    }
    case TCompareMode::cmMusicTags:
        CompareByMusicTags(state, options.CompareColumns, options.SourceTarget, observer);
        return;
    case TCompareMode::cmOutlook:
        return;
    }
}

} // namespace kestrix
