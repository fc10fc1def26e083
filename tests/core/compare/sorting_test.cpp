/*
 * Checks that SortFileList and SortIndexList order files under every comparator in both
 * directions. SortFileList sorts an inclusive range of a TFileList in place and returns whether it
 * ran to the end. SortIndexList reorders only TSortList entries that point into a file list it
 * leaves untouched. Each result must be a permutation of its input, with every neighbouring pair
 * accepted by CompareFiles. The checksum and candidate orders must also match a direct run of the
 * two passes, a quicksort pass followed by an insertion pass. Further tests cover range bounds,
 * the stop flag and callback between the passes, and the exceptions for bad indexes or folder
 * data.
 */
#include "core/compare/sortfixtures.h"
#include "core/compare/sorting.h"
#include "core/compare/twopasssort.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>

namespace kestrix {
namespace {

using test::MakeFile;
using test::Rec;
using C = TComparator;
using namespace Qt::StringLiterals;

// Every TComparator value the parameterised tests run; SortCases adds extra column sets for the
// music-tag order only.
constexpr C AllComparators[] = {C::OrderByTime,     C::OrderByFolder,      C::OrderByNameAndFolder,
                                C::OrderBySize,     C::OrderBySizeAndName, C::OrderByCandidate,
                                C::OrderByChecksum, C::OrderByMusicTags,   C::OrderByBitRate};

// Collects each file's DuplicateNum in list order. Two lists can then be compared as sequences,
// or, after Sorted, as multisets; equal sorted ids show that a sort only permuted the files.
std::vector<std::int32_t> Ids(const TFileList& files) {
    std::vector<std::int32_t> ids;
    for (const TFileInfoType& f : files)
        ids.push_back(f.DuplicateNum);
    return ids;
}

// Takes its argument by value, so the caller's vector keeps its order.
std::vector<std::int32_t> Sorted(std::vector<std::int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Renders each file as name@folder index, e.g. "A@1", so that one list can state the expected
// order of both names and folders.
QStringList Names(const TFileList& files) {
    QStringList names;
    for (const TFileInfoType& f : files)
        names.append(f.Name + u'@' + QString::number(f.PathInd));
    return names;
}

// x may stand before y. Two files whose keys all tie (one name in two cases in one folder) are
// "before" each other both ways under the never-0 comparators, so either order is right.
bool InOrder(C c, const TFileInfoType& x, const TFileInfoType& y, bool desc, const TCompareContext& ctx) {
    const int r = CompareFiles(c, x, y, desc, ctx);
    // r <= 0 is the plain case. Otherwise the pair passes only if swapping the arguments gives the
    // same nonzero result, e.g. 1 both ways: that is the tie the never-0 comparators report.
    return r <= 0 || CompareFiles(c, y, x, desc, ctx) == r;
}

// Every comparator; the music-tag order also with other first tags (numbers, none at all).
struct SortCase {
    C Comparator;
    // Every music-tag column by default; only the extra OrderByMusicTags cases narrow the set.
    TKSXColumnSet Columns = test::AllMusicTags;
};
// One case per comparator, then four more OrderByMusicTags cases: track with genre, duration with
// bit rate, bit rate alone, and the empty set.
std::vector<SortCase> SortCases() {
    std::vector<SortCase> cases;
    for (const C c : AllComparators)
        cases.push_back({c});
    for (const TKSXColumnSet columns :
         {ColumnBit(TKSXColumn::ecTagTrack) | ColumnBit(TKSXColumn::ecTagGenre),
          ColumnBit(TKSXColumn::ecTagDuration) | ColumnBit(TKSXColumn::ecTagBitRate),
          ColumnBit(TKSXColumn::ecTagBitRate), TKSXColumnSet{0}})
        cases.push_back({C::OrderByMusicTags, columns});
    return cases;
}

// The parameter is the file count n; each test sorts the whole range 0..n-1.
class SortAllComparators : public testing::TestWithParam<std::size_t> {};

// Every comparator, both directions, around the cut-off of the quicksort pass: the result is a
// permutation of the input, and each entry compares not greater than the next one.
TEST_P(SortAllComparators, FileListIsOrdered) {
    const std::size_t n = GetParam();
    // The seed depends on n, so each size gets its own data, the same on every run.
    const TFileList input = test::RandomFiles(n, static_cast<std::uint32_t>(n) + 1);
    for (const auto& [c, columns] : SortCases())
        for (const bool desc : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "comparator " << int(c) << " columns " << columns << (desc ? " descending" : ""));
            const TCompareContext ctx(&test::FixturePaths(), columns);
            // A fresh copy for each comparator and direction, so every sort starts from the same
            // unsorted input.
            TFileList files = input;
            // No stop flag is given, so the sort must finish and return true; for n = 0 the range
            // 0..-1 must be taken as empty.
            EXPECT_TRUE(SortFileList(files, 0, static_cast<int>(n) - 1, desc, c, ctx));
            // ASSERT rather than EXPECT: checking the order of a list that lost or doubled files
            // would only add noise.
            ASSERT_EQ(Sorted(Ids(files)), Sorted(Ids(input)));
            // Only neighbours are checked; with a consistent comparator, that implies the order of
            // the whole list.
            for (std::size_t k = 1; k < n; ++k)
                ASSERT_TRUE(InOrder(c, files[k - 1], files[k], desc, ctx)) << "at " << k;
        }
}

TEST_P(SortAllComparators, IndexListIsOrderedAndOnlyIndexEntriesMove) {
    const std::size_t n = GetParam();
    const TFileList files = test::RandomFiles(n, static_cast<std::uint32_t>(n) + 99);
    TSortList input(n);
    for (std::size_t i = 0; i < n; ++i) // start from a reversed order, group number tied to the entry
        input[i] = {static_cast<std::int32_t>(n - 1 - i), static_cast<std::int32_t>(1000 + n - 1 - i)};
    for (const auto& [c, columns] : SortCases())
        for (const bool desc : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "comparator " << int(c) << " columns " << columns << (desc ? " descending" : ""));
            const TCompareContext ctx(&test::FixturePaths(), columns);
            const TFileList before = files;
            TSortList index = input;
            // The bounds go in as n-1 and then 0, the reverse of the first-then-last order
            // SortFileList takes.
            SortIndexList(files, index, ctx, desc, c, static_cast<int>(n) - 1, 0);
            // The file list itself must not change, only the index.
            ASSERT_EQ(Ids(files), Ids(before));
            std::vector<std::int32_t> reals;
            for (const TSortRecType& e : index) {
                ASSERT_EQ(e.SortDupNumber, 1000 + e.RealNumber) << "entries move whole";
                reals.push_back(e.RealNumber);
            }
            // The RealNumbers must still cover exactly the file numbers, with none lost or
            // duplicated.
            ASSERT_EQ(Sorted(reals), Sorted(Ids(files)));
            // The order is checked through the index, on the files each entry points at.
            for (std::size_t k = 1; k < n; ++k)
                ASSERT_TRUE(InOrder(c, files[std::size_t(index[k - 1].RealNumber)],
                                    files[std::size_t(index[k].RealNumber)], desc, ctx))
                    << "at " << k;
        }
}

// 0 and 1 give empty and one-element ranges. 15, 16, 17 and 33 lie around the run length of 16
// that the stop test shows the quicksort pass leaves. 1000 takes many partitions.
INSTANTIATE_TEST_SUITE_P(Sizes, SortAllComparators, testing::Values(0, 1, 2, 15, 16, 17, 33, 1000));

// The two passes over the records themselves, comparing them directly.
TFileList TwoPassOrder(const TFileList& files, C c, bool desc, const TCompareContext& ctx) {
    // Sorts positions rather than files, so the comparator always reads the untouched input; the
    // result is then rebuilt from the permuted positions.
    std::vector<int> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    const auto cmp = [&](int a, int b) {
        return CompareFiles(c, files[std::size_t(a)], files[std::size_t(b)], desc, ctx);
    };
    // Both passes run over the same inclusive range 0..size-1; the insertion pass finishes the
    // short runs the quicksort pass leaves unordered.
    twopass::QuickPass(order, 0, std::ptrdiff_t(order.size()) - 1, cmp);
    twopass::InsertionPass(order, 0, std::ptrdiff_t(order.size()) - 1, cmp);
    TFileList sorted;
    for (const int i : order)
        sorted.push_back(files[std::size_t(i)]);
    return sorted;
}

// Unique names over few checksums and folders: long stretches of one checksum in one folder, and
// enough files for the sort to take two threads; `variant` adds one name in a second case.
TFileList ManyFiles(std::size_t count, bool variant) {
    std::mt19937 rng(7);
    TFileList files(count);
    for (std::size_t i = 0; i < count; ++i) {
        TFileInfoType& f = files[i];
        // "f", then six random digits, then "." and the index: the index suffix keeps every name
        // unique, even when the random digits repeat.
        f.Name =
            u"f"_s + QString::number(rng() % 1000000).rightJustified(6, u'0') + u'.' + QString::number(i);
        // rng() % 7 yields at most seven distinct checksums, so long runs of files compare equal
        // on checksum.
        f.Crc32 = rng() % 7 * 0x30000000u;
        // Six folders, so equal checksums often share a folder as well.
        f.PathInd = std::int32_t(rng() % 6);
        f.PreChecked = rng() % 2 == 0;
        // DuplicateNum is the file's identity for Ids.
        f.DuplicateNum = std::int32_t(i);
    }
    if (variant) {
        // The last file becomes a copy of the middle one (file 999 copies file 500 for 1000 files)
        // whose name differs only in case. Its keys then tie with another file's.
        files[count - 1] = files[count / 2];
        files[count - 1].Name = files[count / 2].Name.toUpper();
        files[count - 1].DuplicateNum = std::int32_t(count - 1);
    }
    return files;
}

// The checksum and candidate orders take a faster way when no two files compare equal; the result
// must still be exactly the two passes' order, also where two files do compare equal.
TEST(SortFileList, ChecksumAndCandidateOrdersAreThoseOfTheTwoPasses) {
    const TCompareContext ctx(&test::FixturePaths());
    // A random list, then ManyFiles lists of 1000 and 70000 files, the last with a case-only twin,
    // so the faster way runs both without and with a tie.
    const std::vector<TFileList> inputs{test::RandomFiles(1000, 17), ManyFiles(1000, false),
                                        ManyFiles(70000, false), ManyFiles(70000, true)};
    for (std::size_t k = 0; k < inputs.size(); ++k)
        for (const C c : {C::OrderByChecksum, C::OrderByCandidate})
            for (const bool desc : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "input " << k << " comparator " << int(c) << " desc " << desc);
                TFileList files = inputs[k];
                EXPECT_TRUE(SortFileList(files, 0, int(files.size()) - 1, desc, c, ctx));
                // The whole sequence of ids must match, not only the order of keys: where two
                // files compare equal, both ways must place them alike.
                ASSERT_EQ(Ids(files), Ids(TwoPassOrder(inputs[k], c, desc, ctx)));
            }
}

TEST(SortFileList, SizeAndNameDescendingKeepsNamesAndFoldersAscending) {
    // Sizes are sorted descending, but among equal sizes names and folders still ascend: the two
    // 300-byte files come out as A@1 then b@2, and the 100-byte file comes last.
    TFileList files{MakeFile({.Size = 300, .Name = "b", .Path = 2}),
                    MakeFile({.Size = 100, .Name = "a", .Path = 1}),
                    MakeFile({.Size = 300, .Name = "A", .Path = 1})};
    SortFileList(files, 0, 2, true, C::OrderBySizeAndName, TCompareContext());
    EXPECT_EQ(Names(files),
              QStringList({QStringLiteral("A@1"), QStringLiteral("b@2"), QStringLiteral("a@1")}));
    EXPECT_EQ(files[0].Size, 300);
    EXPECT_EQ(files[2].Size, 100);
}

// Only duration is chosen, so the titles 0..3 must not affect the order. The two 180.0 files tie
// on duration and fall back to their folder index, 3 before 7, with no path table given.
TEST(SortFileList, MusicTagsByDurationOnlyThenPathIndex) {
    TFileList files(4);
    const double durations[] = {180.5, 180.0, 180.0, 179.9};
    const std::int32_t paths[] = {0, 7, 3, 5};
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].AudioInfo.edit().Duration = durations[i];
        files[i].AudioInfo.edit().Title = QString::number(i); // not chosen, must not count
        files[i].PathInd = paths[i];
    }
    SortFileList(files, 0, 3, false, C::OrderByMusicTags,
                 TCompareContext(nullptr, ColumnBit(TKSXColumn::ecTagDuration)));
    std::vector<std::pair<double, std::int32_t>> got;
    for (const TFileInfoType& f : files)
        got.emplace_back(f.AudioInfo->Duration, f.PathInd);
    EXPECT_EQ(got,
              (std::vector<std::pair<double, std::int32_t>>{{179.9, 5}, {180.0, 3}, {180.0, 7}, {180.5, 0}}));
}

// Expected order: case ignored, accented letters just after the bare ones ("eclair" before
// "éclair" before "ecru"), and Straße between strasse and Strasser. "eclair" and "Eclair" tie on
// name and are told apart by folder, 0 before 1.
TEST(SortFileList, NamesInLocaleOrderIgnoringCase) {
    const char* const input[] = {"Strasser", "Öffnen", "éclair", "ecru",  "Banana",  "Straße",
                                 "offen",    "Eclair", "apple",  "Ozean", "strasse", "eclair"};
    TFileList files;
    for (const char* name : input)
        files.push_back(MakeFile({.Name = name, .Path = std::string_view(name) == "Eclair" ? 1 : 0}));
    SortFileList(files, 0, static_cast<int>(files.size()) - 1, false, C::OrderByNameAndFolder,
                 TCompareContext(nullptr, DefaultMusicCompareColumns,
                                 QLocale(QLocale::English, QLocale::UnitedStates)));
    QStringList expected;
    for (const char* name : {"apple@0", "Banana@0", "eclair@0", "Eclair@1", "éclair@0", "ecru@0", "offen@0",
                             "Öffnen@0", "Ozean@0", "strasse@0", "Straße@0", "Strasser@0"})
        expected.append(QString::fromUtf8(name));
    EXPECT_EQ(Names(files), expected);
}

// Bounds are inclusive: sorting 20..179 orders 160 files, and positions 0-19 and 180-199 must keep
// their files.
TEST(SortFileList, OnlyTheRangeMoves) {
    const TFileList input = test::RandomFiles(200, 5);
    TFileList files = input;
    const TCompareContext ctx;
    SortFileList(files, 20, 179, false, C::OrderBySizeAndName, ctx);
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (k < 20 || k > 179) {
            ASSERT_EQ(files[k].DuplicateNum, input[k].DuplicateNum) << k;
        }
    }
    // Starts at 21, because order is only required between neighbours inside the range.
    for (std::size_t k = 21; k <= 179; ++k)
        ASSERT_LE(CompareFiles(C::OrderBySizeAndName, files[k - 1], files[k], false, ctx), 0) << k;
}

// The window's message processing runs between the passes and may press Stop; the list is then
// left after the quicksort pass: a permutation whose runs of at most 16 entries are in order
// among each other but not within.
TEST(SortFileList, StopBetweenThePassesLeavesOnlyTheQuicksortPass) {
    const TFileList input = test::RandomFiles(1000, 11);
    TFileList files = input;
    const TCompareContext ctx;
    std::atomic<bool> stop{false};
    int calls = 0;
    // The callback runs between the passes and sets the flag, so the insertion pass must not run
    // and the call must return false.
    EXPECT_FALSE(SortFileList(files, 0, 999, false, C::OrderBySizeAndName, ctx, &stop, [&] {
        ++calls;
        stop = true;
    }));
    // The callback runs once, not once per partition or per entry.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Sorted(Ids(files)), Sorted(Ids(input)));
    bool ordered = true;
    for (std::size_t k = 1; k < files.size(); ++k)
        ordered = ordered && CompareFiles(C::OrderBySizeAndName, files[k - 1], files[k], false, ctx) <= 0;
    // For 1000 random files, the quicksort pass alone leaves some neighbours out of order; this
    // shows the insertion pass really was skipped.
    EXPECT_FALSE(ordered);
    // Any two files 16 or more places apart must already be in order, e.g. positions 0 and 16;
    // only nearer pairs may still be swapped.
    for (std::size_t p = 0; p < files.size(); ++p)
        for (std::size_t q = p + 16; q < files.size(); ++q)
            ASSERT_LE(CompareFiles(C::OrderBySizeAndName, files[p], files[q], false, ctx), 0)
                << p << " vs " << q;

    // With the flag cleared, a second sort must finish from this partly sorted state.
    stop = false;
    EXPECT_TRUE(SortFileList(files, 0, 999, false, C::OrderBySizeAndName, ctx, &stop));
    for (std::size_t k = 1; k < files.size(); ++k)
        ASSERT_LE(CompareFiles(C::OrderBySizeAndName, files[k - 1], files[k], false, ctx), 0) << k;
}

// SortIndexList takes a callback but no stop flag: the callback still runs exactly once, and the
// sort always completes.
TEST(SortIndexList, HasNoStopTest) {
    const TFileList files = test::RandomFiles(300, 3);
    TSortList index(files.size());
    // Only RealNumber is set, to the identity order; SortDupNumber keeps its default.
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i].RealNumber = static_cast<std::int32_t>(i);
    int calls = 0;
    const TCompareContext ctx;
    SortIndexList(files, index, ctx, true, C::OrderByNameAndFolder, 299, 0, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    for (std::size_t k = 1; k < index.size(); ++k)
        ASSERT_TRUE(InOrder(C::OrderByNameAndFolder, files[std::size_t(index[k - 1].RealNumber)],
                            files[std::size_t(index[k].RealNumber)], true, ctx));
}

TEST(SortFileList, EmptyAndSingleRangesAndBadIndexes) {
    const TFileList input = test::RandomFiles(5, 2);
    TFileList files = input;
    const TCompareContext ctx(&test::FixturePaths());
    std::atomic<bool> stop{true};
    // A range whose last index is below its first is empty, and returns true although the stop
    // flag is already set; 4..4 is a single file and behaves the same.
    EXPECT_TRUE(SortFileList(files, 3, 2, false, C::OrderBySize, ctx, &stop));
    EXPECT_TRUE(SortFileList(files, 4, 4, false, C::OrderBySize, ctx, &stop));
    TFileList empty;
    EXPECT_TRUE(SortFileList(empty, 0, -1, false, C::OrderBySize, ctx));
    EXPECT_EQ(Ids(files), Ids(input));
    // A last index of 5 is one past the end of five files.
    EXPECT_THROW(SortFileList(files, 0, 5, false, C::OrderBySize, ctx), std::out_of_range);
    EXPECT_THROW(SortFileList(files, -1, 3, false, C::OrderBySize, ctx), std::out_of_range);

    // The second entry points at file 7 of five.
    TSortList index{{0, 0}, {7, 0}};
    EXPECT_THROW(SortIndexList(files, index, ctx, false, C::OrderBySize, 1, 0), std::out_of_range);
    // Folder index 42 has no entry among the fixture paths, so OrderByFolder throws out_of_range.
    // With no path table at all, it throws invalid_argument instead.
    files[1].PathInd = 42;
    EXPECT_THROW(SortFileList(files, 0, 4, false, C::OrderByFolder, ctx), std::out_of_range);
    EXPECT_THROW(SortFileList(files, 0, 4, false, C::OrderByFolder, TCompareContext()),
                 std::invalid_argument);
}

} // namespace
} // namespace kestrix
