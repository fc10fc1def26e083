/*
 * Decides whether two files' audio tags agree over the chosen columns, and uses that to group runs
 * of found files. CompareByMusicTags hands EmitRuns two callbacks. The first stores the run's
 * first file as the reference, and the second matches each later file against that reference only,
 * so a match never chains through other members.
 */
#include "core/compare/musiccompare.h"

#include "core/compare/groupemitter.h"

namespace kestrix {

TTagMatcher::TTagMatcher(TKSXColumnSet columns, const QLocale& locale) : FColumns(columns), FText(locale) {
}

bool TTagMatcher::Matches(const TAudioInfo& a, const TAudioInfo& b) const {
    // Sums the characters of every compared text pair and the number pairs that are not both zero.
    // If it stays 0, every chosen tag was empty or zero on both sides, and the files do not match.
    std::int64_t content = 0;
    const auto chosen = [this](TKSXColumn c) {
        return HasColumn(FColumns, c);
    };
    const auto sameText = [&](const QString& x, const QString& y) {
        content += x.size() + y.size();
        return FText.Compare(x, y) == 0;
    };
    const auto sameNumber = [&](auto x, auto y) {
        // A number pair counts as content when either side is above zero: Track 0 against 0 adds
        // nothing, 0 against 3 adds 1.
        if (x > 0 || y > 0)
            ++content;
        return x == y;
    };
    using enum TKSXColumn;
    if (chosen(ecTagTitle) && !sameText(a.Title, b.Title))
        return false;
    if (chosen(ecTagArtist) && !sameText(a.Artist, b.Artist))
        return false;
    if (chosen(ecTagAlbum) && !sameText(a.Album, b.Album))
        return false;
    if (chosen(ecTagTrack) && !sameNumber(a.Track, b.Track))
        return false;
    if (chosen(ecTagYear) && !sameText(a.Year, b.Year))
        return false;
    if (chosen(ecTagGenre) && !sameText(a.Genre, b.Genre))
        return false;
    if (chosen(ecTagDuration) && !sameNumber(a.Duration, b.Duration))
        return false;
    if (chosen(ecTagBitRate) && !sameNumber(a.BitRate, b.BitRate))
        return false;
    return content > 0;
}

void CompareByMusicTags(ScanState& state, TKSXColumnSet columns, bool masterSelect, TScanObserver& observer) {
    const TTagMatcher matcher(columns);
    const TAudioInfo* reference = nullptr;
    EmitRuns(
        state, masterSelect, observer,
        [&](const TFileInfoType& first) { reference = &first.AudioInfo.get(); },
        [&](const TFileInfoType& next) { return matcher.Matches(*reference, next.AudioInfo.get()); });
}

} // namespace kestrix
