#pragma once

#include "core/compare/textcollation.h"
#include "core/scan/columns.h"
#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"

namespace kestrix {

// Whether a file's tags match a reference file's, over the chosen tags.
class TTagMatcher {
public:
    explicit TTagMatcher(TKSXColumnSet columns, const QLocale& locale = QLocale());

    // Texts equal ignoring case in the locale's order, numbers exactly equal; and at least one
    // chosen tag holds something, so files without tags never match.
    bool Matches(const TAudioInfo& reference, const TAudioInfo& candidate) const;

private:
    TKSXColumnSet FColumns;
    TTextCollator FText;
};

// Groups the files of FoundFiles, sorted with OrderByMusicTags ascending, whose chosen tags match
// into DupFiles, each file matched against the first file of its run. Reads no file.
void CompareByMusicTags(ScanState& state, TKSXColumnSet columns, bool masterSelect, TScanObserver& observer);

} // namespace kestrix
