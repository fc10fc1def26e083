#include "contentfixture.h"
#include "core/compare/filechecksum.h"
#include "support/permissionbits.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QFile>
#include <random>
#include <unistd.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::ContentObserver;
using test::ContentOptions;
using test::ContentRun;
using test::SeenGroup;
using test::TempTree;

QByteArray RandomBytes(qsizetype n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(gen());
    return b;
}

QByteArray WithByte(QByteArray data, qsizetype at, char value) {
    data[at] = value;
    return data;
}

std::uint32_t FileCrc(const QString& path) {
    const std::atomic<bool> noStop{false};
    return GetFileCrc32(path, {}, noStop).value_or(0);
}

struct ModeCase {
    TCompareMode Mode;
    int Threads;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << (c.Mode == TCompareMode::cmCRC32 ? "crc32" : "bytes") << ", " << c.Threads << " thread(s)";
}

class ContentModes : public ::testing::TestWithParam<ModeCase> {
protected:
    TempTree tree;

    void Search(ContentRun& run, const TSearchOptions& options, TScanObserver* observer = nullptr) {
        test::Search(run, options, tree.root(), observer);
    }
    TSearchOptions Options() const {
        return ContentOptions({tree.path()}, GetParam().Mode, GetParam().Threads);
    }
    bool Crc() const { return GetParam().Mode == TCompareMode::cmCRC32; }
};

std::vector<QStringList> FilesOf(const std::vector<SeenGroup>& groups) {
    std::vector<QStringList> files;
    for (const SeenGroup& g : groups)
        files.push_back(g.Files);
    return files;
}

// Size groups on both sides of the first-block size, a late difference, a first block shared by
// a file that differs later, empty files: groups largest size first, numbered 1, 2, 3 …, each
// file once, totals from the first file of each group.
TEST_P(ContentModes, GroupsOrderNumbersAndTotals) {
    const QByteArray big = RandomBytes(200000, 1);
    tree.write(u"a/big"_s, big);
    tree.write(u"b/big"_s, big);
    tree.write(u"c/big-late"_s, WithByte(big, 199999, '\x01'));
    const QByteArray at = RandomBytes(65522, 2);
    tree.write(u"a/65522"_s, at);
    tree.write(u"b/65522"_s, at);
    tree.write(u"c/65522-late"_s, WithByte(at, 65521, static_cast<char>(~at[65521])));
    const QByteArray below = RandomBytes(65521, 3);
    tree.write(u"a/65521"_s, below);
    tree.write(u"b/65521"_s, below);
    tree.write(u"c/65521-late"_s, WithByte(below, 65520, static_cast<char>(~below[65520])));
    tree.write(u"a/unique"_s, RandomBytes(777, 4));
    tree.write(u"a/s1"_s, "0123456789");
    tree.write(u"b/s1"_s, "0123456789");
    tree.write(u"c/s1"_s, "0123456789");
    tree.write(u"a/s2"_s, "abcdefghij");
    tree.write(u"b/s2"_s, "abcdefghij");
    tree.write(u"a/empty"_s, {});
    tree.write(u"b/empty"_s, {});

    ContentRun run;
    Search(run, Options());
    std::vector<QStringList> expected{{u"a/big"_s, u"b/big"_s},     {u"a/65522"_s, u"b/65522"_s},
                                      {u"a/65521"_s, u"b/65521"_s}, {u"a/s1"_s, u"b/s1"_s, u"c/s1"_s},
                                      {u"a/s2"_s, u"b/s2"_s},       {u"a/empty"_s, u"b/empty"_s}};
    const bool s1First = !Crc() || FileCrc(tree.path(u"a/s1"_s)) > FileCrc(tree.path(u"a/s2"_s));
    if (!s1First)
        std::swap(expected[3], expected[4]);
    auto files = FilesOf(run.Groups);
    if (!Crc() && files.size() == 6 && files[3].size() == 2) // byte mode: either order of the two
        std::swap(files[3], files[4]);
    if (!files.empty())
        files.back().sort(); // files of one size stand in no defined order
    EXPECT_EQ(files, expected);
    for (std::size_t g = 0; g < run.Groups.size(); ++g) {
        EXPECT_EQ(run.Groups[g].Number, static_cast<int>(g) + 1);
        EXPECT_EQ(run.Groups[g].Crc32, Crc() ? FileCrc(tree.path(run.Groups[g].Files[0])) : 0u);
    }
    EXPECT_EQ(run.State.OrigSizeTotal, 200000 + 65522 + 65521 + 10 + 10);
    EXPECT_EQ(run.State.DupSizeTotal, 200000 + 65522 + 65521 + 20 + 10);
    EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 17);
    EXPECT_EQ(run.Outcome.DuplicateText, u"6 + 7"_s);
    EXPECT_FALSE(run.Outcome.Interrupted);
}

// Files of one size and one first block, told apart by their last bytes or only further in:
// copies group whatever files of other tails lie between them, and an equal tail alone groups
// nothing.
TEST_P(ContentModes, FilesOfOneFirstBlockGroupByTheirWholeContent) {
    const QByteArray one = RandomBytes(200000, 8);
    const QByteArray two = WithByte(one, 199999, static_cast<char>(~one[199999]));
    for (const QString& name : {u"a"_s, u"c"_s})
        tree.write(name, one);
    for (const QString& name : {u"b"_s, u"e"_s})
        tree.write(name, two);
    tree.write(u"d"_s, WithByte(one, 100000, static_cast<char>(~one[100000]))); // the tail of a and c
    tree.write(u"f"_s, WithByte(one, 199998, static_cast<char>(~one[199998])));
    ContentRun run;
    Search(run, Options());
    std::vector<QStringList> files = FilesOf(run.Groups);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<QStringList>{{u"a"_s, u"c"_s}, {u"b"_s, u"e"_s}}));
    EXPECT_EQ(run.Outcome.FilesNotRead, 0);
}

TEST_P(ContentModes, NothingEqualLeavesNoGroups) {
    tree.write(u"a"_s, "1");
    tree.write(u"b"_s, "22");
    tree.write(u"c"_s, "33"); // same size, other content
    ContentObserver observer;
    ContentRun run;
    Search(run, Options(), &observer);
    EXPECT_TRUE(run.Groups.empty());
    EXPECT_EQ(run.Outcome.TotalFilesText, u"3"_s);
    EXPECT_EQ(run.Outcome.DuplicateText, u"0 + 0"_s);
    EXPECT_EQ(run.Outcome.DiskUsingText, u"0 B + 0 B"_s);
    ASSERT_GE(observer.Statistics.size(), 2u);
    const TScanStatistics& closing = observer.Statistics[observer.Statistics.size() - 2]; // the comparison's
    EXPECT_EQ(closing.FilesScanned, 3);
    EXPECT_EQ(closing.Groups, 0);
    EXPECT_EQ(closing.ProgressPercent, 100);
}

// With names compared too, only files of equal size and equal name (ignoring case) group; empty
// files are grouped without being read, also when they cannot be read.
TEST_P(ContentModes, NamesCountWhenAsked) {
    tree.write(u"x/Report.txt"_s, "same");
    tree.write(u"y/report.TXT"_s, "same");
    tree.write(u"z/other.txt"_s, "same");
    tree.write(u"x/e.log"_s, {});
    tree.write(u"y/E.LOG"_s, {});
    tree.write(u"z/f.log"_s, {});
    QFile::setPermissions(tree.path(u"y/E.LOG"_s), QFileDevice::Permissions{});
    const test::TPermissionBitsApply asEveryone;
    ASSERT_TRUE(asEveryone.Ok()) << "root's capabilities cannot be lowered here";
    TSearchOptions options = Options();
    options.CompareFileNames = true;
    ContentRun run;
    Search(run, options);
    const std::vector<QStringList> expected{{u"x/Report.txt"_s, u"y/report.TXT"_s},
                                            {u"x/e.log"_s, u"y/E.LOG"_s}};
    EXPECT_EQ(FilesOf(run.Groups), expected);

    ContentRun without;
    Search(without, Options());
    ASSERT_EQ(without.Groups.size(), 2u);
    EXPECT_EQ(without.Groups[0].Files.size(), 3);
    EXPECT_EQ(without.Groups[1].Files.size(), 3);
}

QByteArray Jpeg(const QByteArray& exif, const QByteArray& picture) {
    QByteArray j("\xFF\xD8\xFF\xE1", 4);
    const int length = static_cast<int>(exif.size()) + 2;
    j.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF)).append(exif);
    j.append(QByteArray("\xFF\xDA\x00\x04\x00\x00", 6)).append(picture);
    return j;
}

// Pictures that differ only inside APP1 group when EXIF data is left out, whatever their names
// (a JPEG file is known by its content); pictures that differ elsewhere never group. Large ones take the
// first-block path.
TEST_P(ContentModes, ExifDataLeftOut) {
    for (const qsizetype pictureSize : {100, 300000}) {
        TempTree t;
        const QByteArray picture = RandomBytes(pictureSize, 5);
        t.write(u"a.jpg"_s, Jpeg("Exif-1-camera-A", picture));
        t.write(u"b.JPEG"_s, Jpeg("Exif-2-camera-B", picture));
        t.write(u"c.jpg.bak"_s, Jpeg("Exif-3-camera-C", picture)); // a JPEG file by its content
        t.write(u"d.jpg"_s, Jpeg("Exif-4-camera-D", WithByte(picture, pictureSize / 2, 'Q')));
        TSearchOptions options = ContentOptions({t.path()}, GetParam().Mode, GetParam().Threads);
        ContentRun kept;
        test::Search(kept, options, t.root());
        EXPECT_TRUE(kept.Groups.empty()) << pictureSize;
        options.ExcludeEXIFTags = true;
        ContentRun left;
        test::Search(left, options, t.root());
        ASSERT_EQ(left.Groups.size(), 1u) << pictureSize;
        EXPECT_EQ(left.Groups[0].Files, (QStringList{u"a.jpg"_s, u"b.JPEG"_s, u"c.jpg.bak"_s}));
        if (Crc()) { // the checksum shown is that of the blanked data
            const QByteArray blanked =
                Jpeg(QByteArray(15, '\0'), picture).replace(2, 2 + 2 + 15, QByteArray(19, '\0'));
            EXPECT_EQ(left.Groups[0].Crc32, test::CrcOf(blanked));
        }
    }
}

// Master select mode: only groups with files from both folder lists.
TEST_P(ContentModes, MasterSelectNeedsBothLists) {
    tree.write(u"m/in-master-1"_s, "master only");
    tree.write(u"m/in-master-2"_s, "master only");
    tree.write(u"t/in-target-1"_s, "target only");
    tree.write(u"t/in-target-2"_s, "target only");
    tree.write(u"m/across"_s, "across both!");
    tree.write(u"t/across"_s, "across both!");
    TSearchOptions options = Options();
    options.SourceTarget = true;
    options.Directories = {tree.path(u"m"_s)};
    options.ExcludeDirectories = {tree.path(u"t"_s)};
    ContentRun run;
    Search(run, options);
    const std::vector<QStringList> expected{{u"m/across"_s, u"t/across"_s}};
    EXPECT_EQ(FilesOf(run.Groups), expected);
    EXPECT_EQ(run.Groups[0].Number, 1);
    EXPECT_EQ(run.Outcome.SelectedCount, 1);
}

// Between the walk and the comparison one file vanishes and another becomes a FIFO: they join no
// group, the scan goes on, their partners still group, and nothing blocks on the FIFO.
TEST_P(ContentModes, FilesGoneSinceTheWalkJoinNoGroup) {
    for (const qsizetype size : {50, 100000}) {
        TempTree t;
        const QByteArray data = RandomBytes(size, 6);
        for (const char16_t* name : {u"a", u"b", u"gone", u"fifo"})
            t.write(QString::fromUtf16(name), data);
        t.write(u"c"_s, RandomBytes(size, 7));
        t.write(u"d"_s, RandomBytes(size, 7));
        ContentObserver observer;
        observer.OnStatus = [&](const QString&) {
            if (QFile::exists(t.path(u"gone"_s))) {
                QFile::remove(t.path(u"gone"_s));
                QFile::remove(t.path(u"fifo"_s));
                t.fifo(u"fifo"_s);
            }
        };
        ContentRun run;
        test::Search(run, ContentOptions({t.path()}, GetParam().Mode, GetParam().Threads), t.root(),
                     &observer);
        EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 6); // all were there for the walk
        ASSERT_EQ(run.Groups.size(), 2u) << size;
        EXPECT_FALSE(run.Outcome.Interrupted);
        QStringList all = run.Groups[0].Files + run.Groups[1].Files;
        all.sort();
        EXPECT_EQ(all, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s})) << size;
    }
}

// A folder that became a link after the walk is not followed, also for small files.
TEST_P(ContentModes, FolderTurnedLinkIsNotFollowed) {
    for (const qsizetype size : {50, 100000}) {
        TempTree t;
        const QByteArray data = RandomBytes(size, 10);
        for (const char16_t* name : {u"a/x", u"b/x", u"c/x"})
            t.write(QString::fromUtf16(name), data);
        ContentObserver observer;
        observer.OnStatus = [&](const QString&) {
            if (QFile::rename(t.path(u"b"_s), t.path(u"moved"_s)))
                t.symlink(t.path(u"moved"_s), u"b"_s);
        };
        ContentRun run;
        test::Search(run, ContentOptions({t.path()}, GetParam().Mode, GetParam().Threads), t.root(),
                     &observer);
        const std::vector<QStringList> expected{{u"a/x"_s, u"c/x"_s}};
        EXPECT_EQ(FilesOf(run.Groups), expected) << size;
    }
}

TEST_P(ContentModes, UnreadableFileJoinsNoGroup) {
    for (const char16_t* name : {u"a", u"b", u"locked"})
        tree.write(QString::fromUtf16(name), "same content");
    QFile::setPermissions(tree.path(u"locked"_s), QFileDevice::WriteOwner);
    const test::TPermissionBitsApply asEveryone;
    ASSERT_TRUE(asEveryone.Ok()) << "root's capabilities cannot be lowered here";
    ContentRun run;
    Search(run, Options());
    ASSERT_EQ(run.Groups.size(), 1u);
    EXPECT_EQ(run.Groups[0].Files, (QStringList{u"a"_s, u"b"_s}));
}

// A stop while a size group is being compared: the groups before it stay (with one thread; with
// more, those still being read may go too), nothing of it or later is emitted, though its files
// agree on their first slices and would form a group by them.
TEST_P(ContentModes, StopDuringAComparisonLeavesNoPartialGroup) {
    const QByteArray big = RandomBytes(3 << 20, 8);
    tree.write(u"huge1"_s, RandomBytes(4 << 20, 9));
    tree.write(u"huge2"_s, RandomBytes(4 << 20, 9));
    tree.write(u"big1"_s, big);
    tree.write(u"big2"_s, WithByte(big, big.size() - 1, '\x7F'));
    tree.write(u"small1"_s, "small");
    tree.write(u"small2"_s, "small");
    ContentObserver observer;
    ScanState* state = nullptr;
    observer.OnCurrentFile = [&](const QString& path) {
        if (path.endsWith(u"big1"_s) || path.endsWith(u"big2"_s))
            state->StopRequested = true;
    };
    ContentRun run;
    state = &run.State;
    test::Search(run, Options(), tree.root(), &observer);
    EXPECT_TRUE(run.Outcome.Interrupted);
    const std::vector<QStringList> huge{{u"huge1"_s, u"huge2"_s}};
    if (GetParam().Threads == 1)
        EXPECT_EQ(FilesOf(run.Groups), huge);
    else
        EXPECT_TRUE(run.Groups.empty() || FilesOf(run.Groups) == huge);
}

// With more than one thread the first blocks of large files are read while the walk goes on;
// the walk meets the files in another order than the comparison (by folder, not by size), and
// the first file of each size is read only later. Groups, their order, numbers and checksums are
// those of one thread reading everything after the walk.
TEST(ContentOverlap, ReadingDuringTheWalkChangesNoResult) {
    TempTree t;
    const QByteArray a = RandomBytes(70000, 21);
    const QByteArray b = RandomBytes(70001, 22);
    for (int folder = 0; folder < 6; ++folder) {
        const QString f = u"d%1/"_s.arg(folder);
        t.write(f + u"a"_s, folder % 2 == 0 ? a : WithByte(a, 69999, static_cast<char>(folder)));
        t.write(f + u"b"_s, folder < 3 ? b : WithByte(b, 10, 'x'));
        t.write(f + u"c"_s, RandomBytes(70000 + folder, 30 + static_cast<std::uint32_t>(folder)));
        t.write(f + u"small"_s, folder < 4 ? "same" : "diff");
    }
    for (const TCompareMode mode : {TCompareMode::cmCRC32, TCompareMode::cmByteByByte}) {
        ContentRun alone;
        test::Search(alone, ContentOptions({t.path()}, mode, 1), t.root());
        ContentRun overlapped;
        test::Search(overlapped, ContentOptions({t.path()}, mode, 3), t.root());
        ASSERT_GE(alone.Groups.size(), 5u);
        EXPECT_EQ(overlapped.Groups, alone.Groups);
        EXPECT_EQ(overlapped.Outcome.Statistics.DupSizeTotal, alone.Outcome.Statistics.DupSizeTotal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContentModes,
    ::testing::Values(ModeCase{TCompareMode::cmCRC32, 1}, ModeCase{TCompareMode::cmCRC32, 2},
                      ModeCase{TCompareMode::cmByteByByte, 1}, ModeCase{TCompareMode::cmByteByByte, 2}),
    [](const auto& instance) {
        return std::string(instance.param.Mode == TCompareMode::cmCRC32 ? "Crc32" : "Bytes") + "Threads" +
               std::to_string(instance.param.Threads);
    });

} // namespace
} // namespace kestrix
