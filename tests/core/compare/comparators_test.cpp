/*
 * Tests CompareFiles for the TComparator values. A table of record pairs checks the sign ascending
 * and descending, which keys flip with the flag, and how ties are broken. Further tests check that
 * the chosen music-tag columns are compared in a fixed order, with the first difference deciding
 * and the path index last. Folder order must throw when the path table is missing or too short.
 * Records come from MakeFile, and their Path fields index FixturePaths.
 */
#include "core/compare/comparators.h"
#include "core/compare/sortfixtures.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrix {
namespace {

using test::MakeFile;
using test::Rec;
using C = TComparator;

// Indexes the table by the enum's integer value, so the names must follow the declaration order of
// TComparator. It is used only in trace messages.
const char* NameOf(C c) {
    static const char* const names[] = {"OrderByTime",     "OrderByFolder",      "OrderByNameAndFolder",
                                        "OrderBySize",     "OrderBySizeAndName", "OrderByCandidate",
                                        "OrderByChecksum", "OrderByMusicTags",   "OrderByBitRate"};
    return names[static_cast<int>(c)];
}

// Each row: two records, the expected sign ascending and descending. Keys marked negated flip
// with the flag, fixed ones keep their sign, and "never 0" ties put Item1 first.
TEST(Comparators, KeysDirectionsAndTieBreaks) {
    // asc is the expected result with the descending flag false, desc with it true. The values are
    // exact -1, 0 or 1, so CompareFiles must return a normalised sign.
    const struct {
        C comparator;
        Rec a, b;
        int asc, desc;
        const char* why;
    } rows[] = {
        {C::OrderByTime, {.Time = 1}, {.Time = 2}, -1, 1, "time negated"},
        // 2107-12-31 is the DOS value 0xFF9F0000: read signed it came before 1980.
        {C::OrderByTime, {.Time = -6356992}, {.Time = 3}, 1, -1, "a DOS time is unsigned"},
        {C::OrderByTime, {.Time = 5, .MTimeNs = 2}, {.Time = 1, .MTimeNs = 1}, 1, -1, "real time decides"},
        {C::OrderByTime,
         {.Time = 1, .MTimeNs = 2'000'000'001},
         {.Time = 1, .MTimeNs = 2'000'000'000},
         1,
         -1,
         "to the nanosecond within one DOS time"},
        {C::OrderByTime,
         {.Time = 7, .Size = 1, .Name = "a"},
         {.Time = 7, .Size = 2, .Name = "b"},
         0,
         0,
         "equal time"},
        {C::OrderByFolder, {.Path = 0}, {.Path = 1}, 1, -1, "/b/ after /A/, negated"},
        {C::OrderByFolder, {.Path = 1}, {.Path = 2}, 0, 0, "/A/ and /a/ equal ignoring case"},
        {C::OrderByFolder, {.Path = 3}, {.Path = 5}, -1, 1, "/é/ before /Z/"},
        {C::OrderByNameAndFolder, {.Name = "b"}, {.Name = "a"}, 1, -1, "name, whole result negated"},
        {C::OrderByNameAndFolder,
         {.Name = "B", .Path = 1},
         {.Name = "a", .Path = 2},
         1,
         -1,
         "name before path"},
        {C::OrderByNameAndFolder, {.Name = "a", .Path = 2}, {.Name = "A", .Path = 1}, 1, -1, "then path"},
        {C::OrderByNameAndFolder, {.Name = "a", .Path = 1}, {.Name = "A", .Path = 1}, -1, 1, "never 0"},
        {C::OrderBySize, {.Size = 100}, {.Size = 200}, -1, 1, "size negated"},
        {C::OrderBySize, {.Size = -1}, {.Size = 5}, 1, -1, "size is unsigned"},
        {C::OrderBySize,
         {.Size = 9, .Name = "a", .Path = 0},
         {.Size = 9, .Name = "b", .Path = 1},
         0,
         0,
         "equal"},
        {C::OrderBySizeAndName, {.Size = 2, .Name = "a"}, {.Size = 1, .Name = "b"}, 1, -1, "size negated"},
        {C::OrderBySizeAndName, {.Size = INT64_MIN}, {.Size = INT64_MAX}, 1, -1, "size is unsigned"},
        {C::OrderBySizeAndName, {.Size = 5, .Name = "b"}, {.Size = 5, .Name = "A"}, 1, 1, "name fixed"},
        {C::OrderBySizeAndName,
         {.Size = 5, .Name = "a", .Path = 2},
         {.Size = 5, .Name = "A", .Path = 1},
         1,
         1,
         "path fixed"},
        {C::OrderBySizeAndName,
         {.Size = 5, .Name = "a", .Path = 1},
         {.Size = 5, .Name = "a", .Path = 1},
         -1,
         -1,
         "never 0"},
        {C::OrderByCandidate,
         {.Name = "a", .Pre = true},
         {.Name = "b", .Pre = false},
         1,
         -1,
         "candidates last"},
        {C::OrderByCandidate, {.Name = "a", .Path = 1}, {.Name = "b", .Path = 2}, 1, -1, "path descending"},
        {C::OrderByCandidate, {.Name = "b", .Path = 1}, {.Name = "A", .Path = 1}, 1, 1, "name fixed"},
        {C::OrderByCandidate,
         {.Size = 1, .Name = "a", .Path = 1},
         {.Size = 2, .Name = "A", .Path = 1},
         0,
         0,
         "equal"},
        {C::OrderByChecksum,
         {.Crc = 0xFFFFFFFF, .Name = "a"},
         {.Crc = 1, .Name = "b"},
         1,
         -1,
         "crc unsigned"},
        {C::OrderByChecksum, {.Crc = 4, .Path = 3}, {.Crc = 4, .Path = 5}, 1, -1, "path descending"},
        {C::OrderByChecksum,
         {.Crc = 4, .Name = "a", .Path = 3},
         {.Crc = 4, .Name = "B", .Path = 3},
         -1,
         -1,
         "name fixed"},
        {C::OrderByBitRate, {.BitRate = 128}, {.BitRate = 320}, -1, 1, "bit rate negated"},
        {C::OrderByBitRate, {.Path = 2, .BitRate = 64}, {.Path = 1, .BitRate = 64}, 1, 1, "path fixed"},
        {C::OrderByBitRate, {.Name = "a", .BitRate = 64}, {.Name = "b", .BitRate = 64}, 0, 0, "equal"},
    };
    // One context with the fixture path table serves every row. Rows whose comparator never reads
    // Path are unaffected by it.
    const TCompareContext ctx(&test::FixturePaths());
    for (const auto& row : rows) {
        const TFileInfoType a = MakeFile(row.a), b = MakeFile(row.b);
        SCOPED_TRACE(testing::Message() << NameOf(row.comparator) << ": " << row.why);
        // SCOPED_TRACE above makes a failure name the comparator and the row's reason.
        EXPECT_EQ(CompareFiles(row.comparator, a, b, false, ctx), row.asc);
        EXPECT_EQ(CompareFiles(row.comparator, a, b, true, ctx), row.desc);
    }
}

// Builds one TAudioInfo from plain values, reading each string as UTF-8.
TAudioInfo Tags(const char* title, const char* artist, const char* album, int track, const char* year,
                const char* genre, double duration, int bitRate) {
    TAudioInfo a;
    a.Title = QString::fromUtf8(title);
    a.Artist = QString::fromUtf8(artist);
    a.Album = QString::fromUtf8(album);
    a.Track = track;
    a.Year = QString::fromUtf8(year);
    a.Genre = QString::fromUtf8(genre);
    a.Duration = duration;
    a.BitRate = bitRate;
    return a;
}

// For every tag in the fixed order: the files agree on the tags before it, differ on it one
// way and on every later tag the other way, so only the first chosen difference may decide.
TEST(Comparators, MusicTagsStopAtTheFirstChosenDifference) {
    // Every tag of low sorts before the matching tag of high: the strings differ ignoring case,
    // and track, year, duration and bit rate are all smaller.
    const TAudioInfo low = Tags("a", "a", "a", 1, "1990", "a", 180.0, 128);
    const TAudioInfo high = Tags("B", "B", "B", 2, "2000", "B", 180.5, 320);
    const TKSXColumn order[] = {TKSXColumn::ecTagTitle,    TKSXColumn::ecTagArtist, TKSXColumn::ecTagAlbum,
                                TKSXColumn::ecTagTrack,    TKSXColumn::ecTagYear,   TKSXColumn::ecTagGenre,
                                TKSXColumn::ecTagDuration, TKSXColumn::ecTagBitRate};
    // Example with from = 2: for lowFirst true, title, artist and album come from low and track
    // through bit rate from high. For lowFirst false, album comes from high and every later tag
    // from low. So the two files differ at tag from in one direction and at every later tag in the
    // other.
    auto mixed = [&](int from, bool lowFirst) {
        // tags before 'from' equal (low), tag 'from' low or high, later ones the opposite
        auto pickTag = [&](int k, auto member) {
            if (k < from)
                return low.*member;
            // When k equals from this picks low exactly when lowFirst is true; when k is later it
            // picks the opposite.
            return (k == from) == lowFirst ? low.*member : high.*member;
        };
        TAudioInfo t;
        t.Title = pickTag(0, &TAudioInfo::Title);
        t.Artist = pickTag(1, &TAudioInfo::Artist);
        t.Album = pickTag(2, &TAudioInfo::Album);
        t.Track = pickTag(3, &TAudioInfo::Track);
        t.Year = pickTag(4, &TAudioInfo::Year);
        t.Genre = pickTag(5, &TAudioInfo::Genre);
        t.Duration = pickTag(6, &TAudioInfo::Duration);
        t.BitRate = pickTag(7, &TAudioInfo::BitRate);
        return t;
    };
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        TFileInfoType a, b;
        a.AudioInfo = mixed(k, true);
        b.AudioInfo = mixed(k, false);
        // The path index is higher for a, so a sorts after b only when every chosen tag is equal.
        a.PathInd = 9;
        b.PathInd = 1;
        // With all tags chosen, tag k decides with a lower: -1 ascending, flipped to 1 descending.
        const TCompareContext all(nullptr, test::AllMusicTags);
        EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, false, all), -1);
        EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, true, all), 1);
        // Without that tag the next chosen one decides the other way; after the last, the path index.
        const TCompareContext without(nullptr, test::AllMusicTags & ~ColumnBit(order[k]));
        // For k = 7, removing the bit rate leaves no differing chosen tag, so PathInd 9 against 1
        // gives 1.
        EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, false, without), 1);
    }
}

TEST(Comparators, MusicTagsIgnoreCaseAndFallBackToThePathIndex) {
    TFileInfoType a, b;
    a.AudioInfo = Tags("Song", "Band", "x", 1, "", "", 0, 0);
    b.AudioInfo = Tags("SONG", "band", "y", 2, "", "", 0, 0);
    a.PathInd = b.PathInd = 3;
    const TCompareContext defaults; // title and artist
    // Title and artist match ignoring case. Album and track differ but are not chosen, and the
    // path indices are equal, so the result is 0.
    EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, false, defaults), 0);
    b.PathInd = 2;
    // PathInd 3 against 2 gives 1, and the descending flag flips it, unlike the fixed keys in the
    // table above.
    EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, false, defaults), 1);
    EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, true, defaults), -1);
    const TCompareContext durationOnly(nullptr, ColumnBit(TKSXColumn::ecTagDuration));
    a.AudioInfo.edit().Duration = 180.5;
    b.AudioInfo.edit().Duration = 180.0;
    // A 0.5 s difference decides because duration is the only chosen tag.
    EXPECT_EQ(CompareFiles(C::OrderByMusicTags, a, b, false, durationOnly), 1)
        << "no tolerance on the duration";
}

TEST(Comparators, FolderOrderNeedsAValidPathTable) {
    const TFileInfoType a = MakeFile({.Path = 0}), b = MakeFile({.Path = 9});
    // Without a path table the call throws even though a is compared with itself.
    EXPECT_THROW(CompareFiles(C::OrderByFolder, a, a, false, TCompareContext()), std::invalid_argument);
    // Path index 9 lies past the fixture table, which the test expects to surface as out_of_range.
    EXPECT_THROW(CompareFiles(C::OrderByFolder, a, b, false, TCompareContext(&test::FixturePaths())),
                 std::out_of_range);
}

} // namespace
} // namespace kestrix
