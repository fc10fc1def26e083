/*
 * Checks TTagMatcher's rules for when the chosen tags of two files count as equal. It then runs
 * CompareByMusicTags over a list that SortFileList has put in music-tag order. The grouping test
 * reads DuplicateNum, the two size totals and the observer's last statistics, and then repeats the
 * run in master select mode on an identical list.
 */
#include "contentfixture.h"
#include "core/compare/musiccompare.h"
#include "core/compare/sorting.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using enum TKSXColumn;

// Builds tags from the fields the cases vary; the defaults leave each one empty or zero.
TAudioInfo Tags(const QString& title, const QString& artist = {}, std::int32_t track = 0, double duration = 0,
                std::int32_t bitRate = 0) {
    TAudioInfo t;
    t.Title = title;
    t.Artist = artist;
    t.Track = track;
    t.Duration = duration;
    t.BitRate = bitRate;
    return t;
}

TEST(TagMatcher, Rules) {
    const TKSXColumnSet titleArtist = DefaultMusicCompareColumns;
    const TKSXColumnSet duration = ColumnBit(ecTagDuration);
    const TKSXColumnSet titleTrack = ColumnBit(ecTagTitle) | ColumnBit(ecTagTrack);
    TAudioInfo yearOnly, otherYear;
    yearOnly.Year = u"1999"_s;
    otherYear.Year = u"2000"_s;
    struct Case {
        const char* What;
        TKSXColumnSet Columns;
        TAudioInfo A, B;
        bool Match;
    };
    // Only the named columns are compared. Letters compare without case but spaces count, and a
    // pair whose chosen columns are all empty or zero never matches.
    const Case cases[] = {
        {"letter case does not count", titleArtist, Tags(u"Yesterday"_s, u"The Band"_s),
         Tags(u"YESTERDAY"_s, u"the band"_s), true},
        {"other artist", titleArtist, Tags(u"Yesterday"_s, u"A"_s), Tags(u"Yesterday"_s, u"B"_s), false},
        {"no trimming", titleArtist, Tags(u"Yesterday"_s, u"A"_s), Tags(u"Yesterday "_s, u"A"_s), false},
        {"untagged files never match", titleArtist, TAudioInfo(), TAudioInfo(), false},
        {"unchosen tags do not count", titleArtist, Tags(u"T"_s, u"A"_s, 1, 10, 128),
         Tags(u"t"_s, u"a"_s, 2, 11, 320), true},
        {"durations without tolerance", duration, Tags({}, {}, 0, 215.0), Tags({}, {}, 0, 215.0000001),
         false},
        {"equal durations", duration, Tags({}, {}, 0, 215.0), Tags({}, {}, 0, 215.0), true},
        {"zero durations are no content", duration, Tags(u"x"_s), Tags(u"x"_s), false},
        {"title and track 0: the title is the content", titleTrack, Tags(u"Song"_s), Tags(u"song"_s), true},
        {"empty title and track 0", titleTrack, TAudioInfo(), TAudioInfo(), false},
        {"track alone", ColumnBit(ecTagTrack), Tags({}, {}, 4), Tags({}, {}, 4), true},
        {"bit rate", ColumnBit(ecTagBitRate), Tags({}, {}, 0, 0, 128), Tags({}, {}, 0, 0, 192), false},
        {"year", ColumnBit(ecTagYear), yearOnly, yearOnly, true},
        {"other year", ColumnBit(ecTagYear), yearOnly, otherYear, false},
    };
    for (const Case& c : cases) {
        const TTagMatcher matcher(c.Columns);
        EXPECT_EQ(matcher.Matches(c.A, c.B), c.Match) << c.What;
        // Matching must not depend on which file comes first.
        EXPECT_EQ(matcher.Matches(c.B, c.A), c.Match) << c.What << " (swapped)";
    }
}

// Files sorted as the search sorts them, then grouped: runs, numbers, totals, master select mode.
TEST(CompareByMusicTags, GroupsRunsOfMatchingTags) {
    // Builds the same seven files on each call, so the plain run and the master run get equal
    // input, sorted so that matching tags sit next to each other before the comparison walks them.
    auto fill = [](ScanState& state) {
        state.PathTable = {u"/music/"_s, u"/backup/"_s};
        const struct {
            const char* Name;
            TAudioInfo Tags;
            std::int64_t Size;
            std::int32_t Path;
        } files[] = {
            {"b.mp3", Tags(u"Song"_s, u"Band"_s), 300, 1},
            {"a.mp3", Tags(u"SONG"_s, u"band"_s), 100, 0},
            {"c.ogg", Tags(u"Other"_s, u"Band"_s), 50, 0},
            {"d.flac", Tags(u"Other"_s, u"Band"_s), 50, 0},
            {"e.mp3", TAudioInfo(), 10, 0},
            {"f.mp3", TAudioInfo(), 10, 1},
            {"g.wma", Tags(u"Song"_s, u"Band2"_s), 5, 1},
        };
        for (const auto& f : files) {
            TFileInfoType& rec = state.AppendFile();
            rec.Name = QString::fromUtf8(f.Name);
            rec.Size = f.Size;
            rec.PathInd = f.Path;
            rec.AudioInfo.edit() = f.Tags;
        }
        TCompareContext ctx(&state.PathTable, DefaultMusicCompareColumns);
        SortFileList(state.FoundFiles, 0, state.LastFoundIndex(), false, TComparator::OrderByMusicTags, ctx,
                     nullptr, {});
    };
    ScanState state;
    fill(state);
    test::ContentObserver observer;
    // The untagged files e and f are never grouped, and g differs from a and b only in the artist.
    CompareByMusicTags(state, DefaultMusicCompareColumns, false, observer);
    std::vector<std::pair<std::int32_t, QString>> got;
    for (const TFileInfoType& f : state.DupFiles)
        got.emplace_back(f.DuplicateNum, f.Name);
    std::sort(got.begin(), got.end()); // c and d are equal for the sort: either may lead
    const std::vector<std::pair<std::int32_t, QString>> want{
        {1, u"c.ogg"_s}, {1, u"d.flac"_s}, {2, u"a.mp3"_s}, {2, u"b.mp3"_s}};
    EXPECT_EQ(got, want);
    // The originals are c or d (50) and a (100); the duplicates are the other 50 and b (300).
    EXPECT_EQ(state.OrigSizeTotal, 50 + 100);
    EXPECT_EQ(state.DupSizeTotal, 50 + 300);
    ASSERT_FALSE(observer.Statistics.empty());
    EXPECT_EQ(observer.Statistics.back().ProgressPercent, 100);
    EXPECT_EQ(observer.Statistics.back().Groups, 2);

    ScanState master;
    fill(master);
    // Path index 1 onward is the second list; in master mode only groups holding files from both
    // lists remain.
    master.FirstTargetPathIndex = 1;
    CompareByMusicTags(master, DefaultMusicCompareColumns, true, observer);
    ASSERT_EQ(master.DupFiles.size(), 2u); // the Other pair lies in the first list only
    EXPECT_EQ(master.DupFiles[0].Name, u"a.mp3"_s);
    EXPECT_EQ(master.DupFiles[1].Name, u"b.mp3"_s);
    // The one remaining group is numbered 1, where the plain run numbered it 2.
    EXPECT_EQ(master.DupFiles[1].DuplicateNum, 1);
}

} // namespace
} // namespace kestrix
