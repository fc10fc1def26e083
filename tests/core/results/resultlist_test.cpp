/*
 * Tests the result list's texts and sorting on a Fixture of six files in three groups, as a
 * content comparison leaves them. The time tests compare FileTimeText, TLocalFileTimes and
 * FileDateToText with known locale texts and with the system's own conversion across zones.
 * ResultCellText gives each column's cell text; GroupReference and RenumberSortGroups work on
 * group numbers. The SortByColumn tests sort DupSortList and read it back through FileAtRow and
 * the SortDupNumber bands, and RowOfFile maps a file index back to its row.
 */
#include "core/platform/dostime.h"
#include "core/results/resultlist.h"
#include "core/scan/filetime.h"

#include <ctime>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Packs a DOS date-time: year minus 1980 from bit 25, month from bit 21, day from bit 16, hour
// from bit 11, minute from bit 5 and seconds halved in the low bits, so odd seconds are lost (5
// becomes 4). The unsigned casts keep the year shift out of the sign bit.
constexpr std::int32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(y - 1980) << 25) | (static_cast<std::uint32_t>(mo) << 21) |
        (static_cast<std::uint32_t>(d) << 16) | (static_cast<std::uint32_t>(h) << 11) |
        (static_cast<std::uint32_t>(mi) << 5) | static_cast<std::uint32_t>(s / 2));
}

// Groups as a content comparison leaves them: largest files first, numbers 1, 2, 3.
struct Fixture {
    // PathTable index 0 is /data/b/ and index 1 is /data/a/, the reverse of name order, so a path
    // sort moves rows.
    ScanState state;
    Fixture() {
        state.PathTable = {u"/data/b/"_s, u"/data/a/"_s};
        const struct {
            const char* name;
            int path;
            std::int64_t size;
            int group;
            std::int32_t time;
        } files[] = {
            {"zeta.bin", 0, 3000, 1, Dos(2020, 1, 1, 10, 0, 0)},
            {"alpha.bin", 1, 3000, 1, Dos(2021, 1, 1, 10, 0, 0)},
            {"mid.txt", 0, 2000, 2, Dos(2019, 5, 5, 0, 0, 0)},
            {"beta.txt", 1, 2000, 2, Dos(2022, 5, 5, 0, 0, 0)},
            {"gamma.dat", 1, 1000, 3, Dos(2018, 2, 2, 8, 0, 0)},
            {"omega.dat", 0, 1000, 3, Dos(2023, 2, 2, 8, 0, 0)},
        };
        // Within each group the times differ, and the names are not in name order, so time and
        // name sorts both change the order.
        for (const auto& f : files) {
            TFileInfoType& r = state.DupFiles.emplace_back();
            r.Name = QString::fromUtf8(f.name);
            r.PathInd = f.path;
            r.Size = f.size;
            r.DuplicateNum = f.group;
            r.Time = f.time;
        }
        // Builds DupSortList in DupFiles order, which is the result order the tests compare
        // against.
        state.BuildSortList();
    }
    // Names of the rows in current sort order.
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < static_cast<int>(state.DupSortList.size()); ++row)
            names << FileAtRow(state, row).Name;
        return names;
    }
    // The band number of each row in sort order.
    std::vector<int> Bands() const {
        std::vector<int> bands;
        for (const TSortRecType& r : state.DupSortList)
            bands.push_back(r.SortDupNumber);
        return bands;
    }
};

// The list shows the time the file system keeps, to the second: 02:02:05.7 is not the DOS 02:02:04.
TEST(FileTimeText, ShowsTheRealSecondAndYearsPastTheDosRange) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 4 March 2021, 02:02:05 local time;
    // tm_isdst -1 lets mktime decide daylight saving.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    std::tm local{};
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 2;
    local.tm_min = 2;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    TFileInfoType file;
    file.Time = UnixTimeToDosDateTime(seconds);
    // 0.7 s past the second: the text shows :05, so the fraction is dropped, not rounded.
    file.MTimeNs = std::int64_t{seconds} * 1'000'000'000 + 700'000'000;
    EXPECT_EQ(FileTimeText(file, us), u"3/4/21 2:02:05 AM");
    // Without a locale FileTimeText matches the Modified cell text.
    EXPECT_EQ(ResultCellText(ScanState(), file, TKSXColumn::ecLastModified), FileTimeText(file));
    file.MTimeNs = TFileInfoType::NoMTime;
    EXPECT_EQ(FileTimeText(file, us), u"3/4/21 2:02:04 AM") << "only the DOS value is known";

    // The DOS year field stops well before 2150, but the nanosecond time still gives the text with
    // the two-digit year 50.
    local.tm_year = 250; // 2150: past the last DOS year
    file.MTimeNs = std::int64_t{std::mktime(&local)} * 1'000'000'000;
    EXPECT_EQ(FileTimeText(file, us), u"3/4/50 2:02:05 AM");
    // A time just before 1970 must still produce text.
    file.MTimeNs = -1; // the last nanosecond of 1969, UTC
    EXPECT_FALSE(FileTimeText(file, us).isEmpty());
}

// The exports' per-day cache of the zone's offset gives what the system gives, across changes of
// the offset by an hour and by half an hour, and before 1970.
TEST(FileTimeText, ExportTimesEqualTheSystemsAcrossZoneChanges) {
    // TZ is saved and restored at the end so later tests see the zone they started with.
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : {"UTC", "Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns"}) {
        // tzset makes the C library read the new TZ before the times below are converted.
        qputenv("TZ", zone);
        ::tzset();
        // One cache per zone, as the cache was built under that zone's rules.
        TLocalFileTimes times;
        const std::int64_t starts[] = {1'679'792'400, 1'698'541'200, 1'680'361'200,
                                       1'696'087'800, 1'678'599'000, -86'400 * 365};
        for (const std::int64_t start : starts) {
            // Steps of 97 seconds across two hours on each side, 149 samples per start, so the
            // samples fall on many different minutes and seconds around each start.
            for (std::int64_t step = -7200; step <= 7200; step += 97) {
                TFileInfoType file;
                // The extra 123 ns keeps the time off a whole second.
                file.MTimeNs = (start + step) * 1'000'000'000 + 123;
                const TTimeFields a = times(file);
                const TTimeFields b = LocalFileTime(file);
                EXPECT_TRUE(a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
                            a.Minute == b.Minute && a.Second == b.Second)
                    << zone << " at " << start + step;
            }
        }
    }
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    ::tzset();
}

// FileDateToText reads the packed DOS value; values that are no real date are shown as the
// eight-digit upper-case hex of the value.
TEST(FileDateToText, LocaleDateAndTimeOrHexForInvalidValues) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FileDateToText(Dos(2021, 3, 4, 13, 5, 6), us), u"3/4/21 1:05:06 PM");
    EXPECT_EQ(FileDateToText(Dos(2021, 3, 4, 0, 0, 0), us), u"3/4/21") << "midnight shows the date only";
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FileDateToText(Dos(2021, 3, 4, 13, 5, 6), de), u"04.03.21 13:05:06");
    // Month 13 packs to 0x53A468A3 and so prints as that hex.
    EXPECT_EQ(FileDateToText(Dos(2021, 13, 4, 13, 5, 6), us), u"53A468A3") << "month 13";
    EXPECT_EQ(FileDateToText(0, us), u"00000000") << "day 0 is no date";
    EXPECT_EQ(FileDateToText(Dos(2021, 2, 30, 1, 0, 0), us).size(), 8) << "30 February";
}

// Row 1, alpha.bin, is in folder 1 (/data/a/) and group 1; its 3000 bytes show as "3 KB".
TEST(ResultCellText, EveryFileColumn) {
    Fixture f;
    TFileInfoType& file = f.state.DupFiles[1];
    file.Crc32 = 0xAB12;
    TAudioInfo& tags = file.AudioInfo.edit();
    tags.Title = u"Song"_s;
    tags.Track = 7;
    // 185.5 seconds are 3 minutes 5 seconds, shown as "3: 5"; the half second is dropped.
    tags.Duration = 185.5;
    tags.BitRate = 320;
    const struct {
        TKSXColumn column;
        QString text;
    } cases[] = {
        {TKSXColumn::ecFileName, u"alpha.bin"_s}, {TKSXColumn::ecFilePath, u"/data/a/"_s},
        {TKSXColumn::ecDupGroup, u"1"_s},         {TKSXColumn::ecFileSize, u"3 KB"_s},
        {TKSXColumn::ecCRC, u"0000AB12"_s},       {TKSXColumn::ecTagTitle, u"Song"_s},
        {TKSXColumn::ecTagTrack, u"7"_s},         {TKSXColumn::ecTagDuration, u"3: 5"_s},
        {TKSXColumn::ecTagBitRate, u"320"_s},     {TKSXColumn::ecTagArtist, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultCellText(f.state, file, c.column), c.text) << static_cast<int>(c.column);
    // A CRC of 0 counts as no checksum and gives an empty cell rather than "00000000".
    file.Crc32 = 0;
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecCRC), QString()) << "no checksum, no text";
}

// Picture cells stay empty until picture info with the read flag exists for the file.
TEST(ResultCellText, PictureColumnsOnlyForAPictureThatWasRead) {
    Fixture f;
    TFileInfoType& file = f.state.DupFiles[1];
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicDistance), QString());
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicDimensions), QString());
    TPictureInfo& picture = file.PictureInfo.edit();
    // The last field is the distance; a distance of 0 still shows as "0".
    picture = {true, 4032, 3024, 1, 2, 7};
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicDistance), u"7"_s);
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicDimensions), u"4032 × 3024"_s);
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicture), QString()); // a picture, no text
    picture.Distance = 0;                                                       // the reference
    EXPECT_EQ(ResultCellText(f.state, file, TKSXColumn::ecPicDistance), u"0"_s);
}

// Each file's reference is the index of the first file with the same DuplicateNum: groups 1, 1, 1,
// 2, 2, 3 give 0, 0, 0, 3, 3, 5.
TEST(GroupReference, IsTheFirstFileOfTheGroup) {
    ScanState state;
    for (const std::int32_t group : {1, 1, 1, 2, 2, 3})
        state.DupFiles.emplace_back().DuplicateNum = group;
    const std::int32_t expected[] = {0, 0, 0, 3, 3, 5};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(GroupReference(state, i), expected[i]) << i;
}

// Numbers go by runs of equal group numbers, not by the group number itself: group 1 coming back
// after group 2 starts band 3.
TEST(RenumberSortGroups, EveryRunGetsTheNextNumber) {
    TSortList list{{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 1}, {5, 3}, {6, 3}};
    RenumberSortGroups(list);
    std::vector<int> numbers;
    for (const auto& r : list)
        numbers.push_back(r.SortDupNumber);
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 2, 2, 3, 4, 4}));
    // An empty list is left empty.
    TSortList empty;
    RenumberSortGroups(empty);
    EXPECT_TRUE(empty.empty());
}

// Ascending size reverses the whole result list, since groups were stored largest first; bands are
// renumbered 1 to 3 from the top.
TEST(SortByColumn, GroupAndSizeOrdersNeedNoComparison) {
    Fixture f;
    SortByColumn(f.state, TKSXColumn::ecFileSize, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names(), (QStringList{u"omega.dat"_s, u"gamma.dat"_s, u"beta.txt"_s, u"mid.txt"_s,
                                      u"alpha.bin"_s, u"zeta.bin"_s}))
        << "ascending size shows the smallest group first";
    EXPECT_EQ(f.Bands(), (std::vector<int>{1, 1, 2, 2, 3, 3}));

    SortByColumn(f.state, TKSXColumn::ecFileSize, 1, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names().front(), u"zeta.bin");
    // Direction 1 is descending, 0 ascending.
    SortByColumn(f.state, TKSXColumn::ecDupGroup, 1, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names().front(), u"omega.dat") << "descending group order is the reversed result list";
    SortByColumn(f.state, TKSXColumn::ecDupGroup, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names().front(), u"zeta.bin");
}

// A name sort splits groups, so no two neighbouring rows share a group and each row gets its own
// band.
TEST(SortByColumn, ComparatorOrdersSplitGroupsIntoAlternatingBands) {
    Fixture f;
    SortByColumn(f.state, TKSXColumn::ecFileName, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names(), (QStringList{u"alpha.bin"_s, u"beta.txt"_s, u"gamma.dat"_s, u"mid.txt"_s,
                                      u"omega.dat"_s, u"zeta.bin"_s}));
    EXPECT_EQ(f.Bands(), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "every row its own band";

    // /data/a/ is index 1 but sorts before /data/b/, so the first three rows are the folder-1
    // files.
    SortByColumn(f.state, TKSXColumn::ecFilePath, 0, DefaultMusicCompareColumns);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(FileAtRow(f.state, row).PathInd, 1) << "/data/a/ before /data/b/";

    // Descending by time puts omega.dat, from 2023, first.
    SortByColumn(f.state, TKSXColumn::ecLastModified, 1, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names().front(), u"omega.dat") << "newest first";

    const QStringList before = f.Names();
    // Sorting by the CRC column leaves the rows as they were.
    SortByColumn(f.state, TKSXColumn::ecCRC, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names(), before) << "the CRC column keeps the order";
}

// Distances and sizes are set per row of the result order so the sorted order can be checked
// against it.
TEST(SortByColumn, PictureColumnsSortByDistanceAndPixels) {
    Fixture f;
    // Per row of the result order: distance, width, height.
    const int pictures[][3] = {{0, 800, 600}, {5, 400, 300}, {0, 1000, 1000},
                               {2, 800, 600}, {0, 64, 64},   {9, 10, 10}};
    // Only width, height and distance are set; the two middle fields are 0.
    for (std::size_t i = 0; i < f.state.DupFiles.size(); ++i)
        f.state.DupFiles[i].PictureInfo.edit() = {true, pictures[i][1], pictures[i][2], 0, 0, pictures[i][0]};
    const QStringList resultOrder = f.Names();
    const auto distances = [&f] {
        std::vector<int> d;
        for (int row = 0; row < 6; ++row)
            d.push_back(FileAtRow(f.state, row).PictureInfo->Distance);
        return d;
    };
    SortByColumn(f.state, TKSXColumn::ecPicDistance, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(distances(), (std::vector<int>{0, 0, 0, 2, 5, 9}));
    // Rows 0, 2 and 4 all have distance 0 and keep their result order, so the sort is stable.
    EXPECT_EQ(f.Names().mid(0, 3), (QStringList{resultOrder[0], resultOrder[2], resultOrder[4]}))
        << "equal distances stay in result order";
    SortByColumn(f.state, TKSXColumn::ecPicDistance, 1, DefaultMusicCompareColumns);
    EXPECT_EQ(distances(), (std::vector<int>{9, 5, 2, 0, 0, 0}));

    // Descending by pixel count, width times height: 1000 by 1000 is 1000000, the two 800 by 600
    // are 480000.
    SortByColumn(f.state, TKSXColumn::ecPicDimensions, 1, DefaultMusicCompareColumns);
    std::vector<std::int64_t> pixels;
    for (int row = 0; row < 6; ++row)
        pixels.push_back(FileAtRow(f.state, row).PictureInfo->Pixels());
    EXPECT_EQ(pixels, (std::vector<std::int64_t>{1000000, 480000, 480000, 120000, 4096, 100}));

    const QStringList before = f.Names();
    // Sorting by the small-picture column leaves the order unchanged.
    SortByColumn(f.state, TKSXColumn::ecPicture, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(f.Names(), before) << "the small pictures keep the order";
}

TEST(SortByColumn, ATagColumnSortsByThatTagAlone) {
    Fixture f;
    // Alpha appears twice, on rows 1 and 5.
    const char* artists[] = {"Delta", "Alpha", "Charlie", "Bravo", "Echo", "Alpha"};
    for (std::size_t i = 0; i < f.state.DupFiles.size(); ++i) {
        f.state.DupFiles[i].AudioInfo.edit().Artist = QString::fromUtf8(artists[i]);
        // Titles run opposite to the row order; the check reads only the artists.
        f.state.DupFiles[i].AudioInfo.edit().Title = QString::number(9 - static_cast<int>(i));
    }
    SortByColumn(f.state, TKSXColumn::ecTagArtist, 0, DefaultMusicCompareColumns);
    QStringList order;
    for (int row = 0; row < 6; ++row)
        order << FileAtRow(f.state, row).AudioInfo->Artist;
    EXPECT_EQ(order, (QStringList{u"Alpha"_s, u"Alpha"_s, u"Bravo"_s, u"Charlie"_s, u"Delta"_s, u"Echo"_s}));
}

// After a name sort zeta.bin, file 0, is last, at row 5; an index not in the list gives -1.
TEST(RowOfFile, FindsTheRowAfterASort) {
    Fixture f;
    SortByColumn(f.state, TKSXColumn::ecFileName, 0, DefaultMusicCompareColumns);
    EXPECT_EQ(RowOfFile(f.state, 0), 5) << "zeta.bin is last by name";
    EXPECT_EQ(RowOfFile(f.state, 99), -1);
}

} // namespace
} // namespace kestrix
