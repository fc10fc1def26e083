/*
 * Drives CompareByFileNameOnly on hand-built lists given in the order the comparison receives
 * them. TNameMatchOptions chooses whether the extension and the size count and how many leading
 * characters are compared. The tests read DupFiles back as groups of names and check the
 * observer's statistics and the size totals. Whole searches then run through the test driver on a
 * temporary tree.
 */
#include "contentfixture.h"
#include "core/compare/namecompare.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Size and path default to 1 and the first path, so a case lists only what it varies.
struct NameFile {
    const char* Name;
    std::int64_t Size = 1;
    std::int32_t Path = 0;
};

struct NameCase {
    const char* What;
    TNameMatchOptions Match;
    std::vector<NameFile> Files; // in the sorted order the comparison receives
    std::vector<std::vector<const char*>> Groups;
};

// Starts a new group whenever DuplicateNum passes the number of groups so far, which works because
// groups are numbered 1, 2, 3 in order.
std::vector<std::vector<QString>> NamesOf(const ScanState& state) {
    std::vector<std::vector<QString>> groups;
    for (const TFileInfoType& f : state.DupFiles) {
        if (groups.size() < static_cast<std::size_t>(f.DuplicateNum))
            groups.emplace_back();
        groups.back().push_back(f.Name);
    }
    return groups;
}

// Appends in the given order without sorting, so each case's list is already the order the
// comparison walks.
void Fill(ScanState& state, const std::vector<NameFile>& files) {
    state.PathTable = {u"/one/"_s, u"/two/"_s};
    for (const NameFile& f : files) {
        TFileInfoType& rec = state.AppendFile();
        rec.Name = QString::fromUtf8(f.Name);
        rec.Size = f.Size;
        rec.PathInd = f.Path;
    }
}

TEST(CompareByFileNameOnly, MatchingRules) {
    // Fields in order: whether the extension counts, whether the size counts, and a character
    // limit where 0 means no limit.
    const TNameMatchOptions ext{true, false, 0}, noExt{false, false, 0}, extSize{true, true, 0};
    const TNameMatchOptions noExt2{false, false, 2}, noExt20{false, false, 20}, ext3{true, false, 3};
    // With a limit, that many leading characters are compared without case, and a shorter name
    // that is a prefix of the other also matches: ab is a prefix of abc, the first three
    // characters of abcdef. Only neighbouring files are compared, so a, a, b, a, a gives two
    // groups.
    const NameCase cases[] = {
        {"extension, no limit: case does not count",
         ext,
         {{"Report.DOC", 1, 0}, {"report.doc", 1, 1}},
         {{"Report.DOC", "report.doc"}}},
        {"extension, no limit: other extension", ext, {{"report.doc"}, {"report.txt"}}, {}},
        {"no extension: other extension matches",
         noExt,
         {{"report.doc"}, {"report.txt"}},
         {{"report.doc", "report.txt"}}},
        {"no extension: names without one never match", noExt, {{"README", 1, 0}, {"README", 1, 1}}, {}},
        {"no extension: matched against the first of the run",
         noExt,
         {{"a.doc"}, {"a.e.doc"}, {"a.txt"}},
         {{"a.doc", "a.e.doc", "a.txt"}}},
        {"no extension: reference with two dots", noExt, {{"photo.old.jpg"}, {"photo.png"}}, {}},
        {"no extension: the prefix alone is not enough", noExt, {{"photo.jpg"}, {"photos.jpg"}}, {}},
        {"size counts", extSize, {{"a.txt", 10}, {"a.txt", 11}}, {}},
        {"size counts, equal sizes", extSize, {{"a.txt", 10}, {"A.TXT", 10}}, {{"a.txt", "A.TXT"}}},
        {"limit 2 without extension", noExt2, {{"ab1.txt"}, {"ab2.doc"}}, {{"ab1.txt", "ab2.doc"}}},
        {"limit: a prefix of the other matches",
         noExt20,
         {{"report.doc"}, {"report2.doc"}},
         {{"report.doc", "report2.doc"}}},
        {"limit: base length 0 never matches", noExt20, {{".profile", 1, 0}, {".profile", 1, 1}}, {}},
        {"limit with extension", ext3, {{"abcdef"}, {"ABCxyz"}, {"ab"}}, {{"abcdef", "ABCxyz", "ab"}}},
        {"runs end at the first mismatch",
         ext,
         {{"a"}, {"a"}, {"b"}, {"a"}, {"a"}},
         {{"a", "a"}, {"a", "a"}}},
        {"nothing matches", ext, {{"x"}, {"y"}, {"z"}}, {}},
    };
    for (const NameCase& c : cases) {
        ScanState state;
        Fill(state, c.Files);
        test::ContentObserver observer;
        CompareByFileNameOnly(state, c.Match, false, observer);
        std::vector<std::vector<QString>> expected;
        for (const auto& g : c.Groups) {
            expected.emplace_back();
            for (const char* name : g)
                expected.back().push_back(QString::fromUtf8(name));
        }
        EXPECT_EQ(NamesOf(state), expected) << c.What;
        ASSERT_FALSE(observer.Statistics.empty()) << c.What;
        const TScanStatistics& end = observer.Statistics.back();
        EXPECT_EQ(end.FilesScanned, static_cast<std::int64_t>(c.Files.size())) << c.What;
        EXPECT_EQ(end.ProgressPercent, 100) << c.What;
        EXPECT_EQ(end.Groups, static_cast<std::int64_t>(c.Groups.size())) << c.What;
        // A name comparison leaves the checksum at 0 in every entry it groups.
        for (const TFileInfoType& f : state.DupFiles)
            EXPECT_EQ(f.Crc32, 0u);
    }
}

TEST(CompareByFileNameOnly, NumbersTotalsAndMasterSelect) {
    ScanState state;
    // Three pairs that differ only in case: a with A, b with B, c with C; paths 0 and 1 mark the
    // two lists.
    Fill(state, {{"a", 5, 0}, {"A", 7, 1}, {"b", 3, 0}, {"B", 4, 0}, {"c", 2, 1}, {"C", 9, 1}});
    test::ContentObserver observer;
    CompareByFileNameOnly(state, {true, false, 0}, false, observer);
    ASSERT_EQ(state.DupFiles.size(), 6u);
    const std::int32_t numbers[] = {1, 1, 2, 2, 3, 3};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(state.DupFiles[i].DuplicateNum, numbers[i]);
    // The first of each pair counts as the original: 5 + 3 + 2, against 7 + 4 + 9 for the
    // duplicates.
    EXPECT_EQ(state.OrigSizeTotal, 5 + 3 + 2);
    EXPECT_EQ(state.DupSizeTotal, 7 + 4 + 9);
    // After each group: the index reached plus one, groups so far, duplicates so far.
    const auto afterFirst = *std::find_if(observer.Statistics.begin(), observer.Statistics.end(),
                                          [](const TScanStatistics& s) { return s.Groups == 1; });
    EXPECT_EQ(afterFirst.FilesScanned, 2);
    EXPECT_EQ(afterFirst.Groups, 1);
    EXPECT_EQ(afterFirst.Duplicates, 1);
    EXPECT_EQ(afterFirst.ProgressPercent, 20);

    ScanState master;
    Fill(master, {{"a", 5, 0}, {"A", 7, 1}, {"b", 3, 0}, {"B", 4, 0}, {"c", 2, 1}, {"C", 9, 1}});
    // Only a (path 0) with A (path 1) spans both lists; b and B lie in the first list and c and C
    // in the second, so those pairs are dropped.
    master.FirstTargetPathIndex = 1;
    CompareByFileNameOnly(master, {true, false, 0}, true, observer);
    ASSERT_EQ(master.DupFiles.size(), 2u);
    EXPECT_EQ(master.DupFiles[0].Name, u"a"_s);
    EXPECT_EQ(master.DupFiles[1].DuplicateNum, 1);
}

// The driver sorts by name (or by size and name) first; a whole search finds the groups.
TEST(CompareByFileNameOnly, WholeSearch) {
    test::TempTree tree;
    // The files hold 1 to 4 bytes, so no two of them share a size.
    tree.write(u"x/Notes.TXT"_s, "1");
    tree.write(u"y/notes.txt"_s, "22");
    tree.write(u"z/notes.md"_s, "333");
    tree.write(u"z/other"_s, "4444");
    TSearchOptions options = test::ContentOptions({tree.path()}, TCompareMode::cmFileName);
    options.CompareFileExt = true;
    test::ContentRun run;
    test::Search(run, options, tree.root());
    // With the extension counted, only the two .txt names match, case aside.
    ASSERT_EQ(run.Groups.size(), 1u);
    EXPECT_EQ(run.Groups[0].Files, (QStringList{u"x/Notes.TXT"_s, u"y/notes.txt"_s}));
    options.CompareFileExt = false;
    // Without the extension, notes.md joins; other has no extension and stays out.
    test::Search(run, options, tree.root());
    ASSERT_EQ(run.Groups.size(), 1u);
    EXPECT_EQ(run.Groups[0].Files.size(), 3);
    options.CompareFileSize = true;
    // CompareFileExt is still false here, so the different sizes alone break the group.
    test::Search(run, options, tree.root());
    EXPECT_TRUE(run.Groups.empty());
}

} // namespace
} // namespace kestrix
