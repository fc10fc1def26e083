/*
 * Tests the checksum cache database by writing entries under a day number and reading them back by
 * file system and inode, one at a time or many in one pass. Each entry is built from its inode, so
 * any expected value can be built again from the inode alone. The tests cover how a later write
 * merges with or replaces the stored row, that a row edited outside the cache is refused as
 * Damaged and is never merged, pruning by age and then by a byte bound, clearing, and refusing a
 * file that is no database.
 */
#include "core/cache/checksumdb.h"
#include "support/tempdir.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Builds the entry for one inode, with every number taken from the inode. The first block is
// always set and the whole-file digest only when `whole` is true. For inode 5 the first block
// holds 35, {55, 65} and 5, and the whole-file digest holds 85, {95, 115} and 0.
TCacheEntry Entry(std::uint64_t inode, bool whole) {
    TCacheEntry e;
    // The leading 1 is the file system that Find and FindMany take as their first argument. Every
    // later field grows with the inode, so no two inodes share a key.
    e.Key = {1, inode, 100000 + static_cast<std::int64_t>(inode),
             1'700'000'000'123'456'789 + static_cast<std::int64_t>(inode),
             1'700'000'001'987'654'321 + static_cast<std::int64_t>(inode)};
    e.FirstBlock = TFileDigest{
        static_cast<std::uint32_t>(inode * 7), {inode * 11, inode * 13}, static_cast<std::uint32_t>(inode)};
    if (whole)
        e.WholeFile = TFileDigest{static_cast<std::uint32_t>(inode * 17), {inode * 19, inode * 23}, 0};
    return e;
}

// Gives `count` entries for inodes from, from+1, …, from+count-1; an empty vector when count is 0.
std::vector<TCacheEntry> Entries(std::uint64_t from, std::uint64_t count, bool whole) {
    std::vector<TCacheEntry> v;
    for (std::uint64_t i = from; i < from + count; ++i)
        v.push_back(Entry(i, whole));
    return v;
}

class ChecksumDbTest : public ::testing::Test {
protected:
    test::TempTree folder;
    // The fixture is made again for each test, so each test gets its own temporary tree and its
    // own database file.
    QString path = folder.path(u"cache/checksums.db"_s);
};

TEST_F(ChecksumDbTest, AnEntryIsFoundUnderItsKeyAndMergedWithWhatIsLearntLater) {
    TChecksumDb db(path);
    TCacheEntry first = Entry(5, false);
    std::vector<TCacheEntry> v{first};
    // The day passed to Write is stored as the entry's SeenDay, as the check of 101 below shows.
    db.Write(v, 100);
    auto found = db.Find(1, 5);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Key, first.Key);
    EXPECT_EQ(found->FirstBlock->Strong, first.FirstBlock->Strong);
    EXPECT_EQ(found->FirstBlock->Tail, first.FirstBlock->Tail);
    EXPECT_FALSE(found->WholeFile.has_value());

    // The whole content learnt later keeps the first block; a new key replaces both.
    TCacheEntry whole = Entry(5, true);
    // Same key, whole-file digest only: the stored first block must survive this write.
    whole.FirstBlock.reset();
    v = {whole};
    db.Write(v, 101);
    found = db.Find(1, 5);
    ASSERT_TRUE(found && found->FirstBlock && found->WholeFile);
    EXPECT_EQ(found->WholeFile->Crc32, whole.WholeFile->Crc32);
    EXPECT_EQ(found->SeenDay, 101);

    TCacheEntry changed = Entry(5, false);
    // One nanosecond more gives a different key for the same inode, so the row is replaced: both
    // old digests are dropped and only what this write carries is kept.
    changed.Key.CTimeNs += 1;
    changed.FirstBlock.reset();
    changed.Tags = "tags";
    v = {changed};
    db.Write(v, 102);
    found = db.Find(1, 5);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Key, changed.Key);
    EXPECT_FALSE(found->FirstBlock.has_value());
    EXPECT_FALSE(found->WholeFile.has_value());
    EXPECT_EQ(found->Tags, "tags");
    EXPECT_FALSE(db.Find(2, 5).has_value()); // another file system
}

TEST_F(ChecksumDbTest, ManyFilesAreFoundInOnePassOverTheRows) {
    TChecksumDb db(path);
    std::vector<TCacheEntry> v;
    for (std::uint64_t inode = 3; inode < 3000; inode += 3)
        v.push_back(Entry(inode, inode % 2 == 0));
    // With the top bit set, this inode is negative once stored as a signed 64-bit integer, so it
    // sorts before all the others.
    v.push_back(Entry(0x8000'0000'0000'0005ull, false)); // above the database's signed integers
    db.Write(v, 100);
    // Stored and missing inodes, stretches that are stepped over and stretches that are sought
    // past, one asked twice (two names of one file).
    std::vector<std::uint64_t> asked{1, 3, 4, 6, 6, 9, 300, 301, 2400, 2997, 2998, 0x8000'0000'0000'0005ull};
    // FindMany takes the inodes in InodeOrder, and the callback's index points into this sorted
    // vector. The expected list below starts with the large inode, which shows that order.
    std::sort(asked.begin(), asked.end(), TChecksumDb::InodeOrder);
    std::vector<std::uint64_t> got;
    // Called once for each asked inode that is stored, so 6, asked twice, gives two calls. Missing
    // inodes (1, 4, 301, 2998) give none.
    db.FindMany(1, asked, [&](std::size_t i, TCacheEntry&& e) {
        EXPECT_EQ(e.Key.Inode, asked[i]);
        EXPECT_EQ(e.Key, Entry(asked[i], false).Key);
        // The rows were written with a whole-file digest only for even inodes, by the loop above.
        EXPECT_EQ(e.WholeFile.has_value(), asked[i] % 2 == 0);
        got.push_back(asked[i]);
    });
    std::vector<std::uint64_t> expected{0x8000'0000'0000'0005ull, 3, 6, 6, 9, 300, 2400, 2997};
    EXPECT_EQ(got, expected);
    got.clear();
    db.FindMany(2, asked, [&](std::size_t i, TCacheEntry&&) { got.push_back(asked[i]); });
    EXPECT_TRUE(got.empty()); // another file system
}

// A row changed behind the cache's back is found out, and a later write of the same file never
// takes a value over from it.
TEST_F(ChecksumDbTest, ADamagedRowIsNeitherBelievedNorMergedIntoANewOne) {
    {
        // The scope closes this database before the raw SQLite connection below edits the file.
        TChecksumDb db(path);
        std::vector<TCacheEntry> v{Entry(7, true)};
        db.Write(v, 100);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    // Overwrites every row's whole-file digest with 20 zero bytes, bypassing the cache.
    const int rc = sqlite3_exec(raw, "UPDATE files SET whole = zeroblob(20)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK);

    TChecksumDb db(path);
    try {
        db.Find(1, 7);
        ADD_FAILURE() << "a damaged row was believed";
    } catch (const TCacheError& e) {
        EXPECT_EQ(e.Kind, TCacheError::TKind::Damaged);
    }
    TCacheEntry first = Entry(7, false);
    std::vector<TCacheEntry> v{first};
    // The new entry has the same key but no whole-file digest. After this write the damaged digest
    // must not reappear.
    db.Write(v, 101);
    const auto found = db.Find(1, 7);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->FirstBlock.has_value());
    EXPECT_FALSE(found->WholeFile.has_value());
}

TEST_F(ChecksumDbTest, PruningRemovesOldEntriesThenTheLeastRecentlyUsedBeyondTheBound) {
    TChecksumDb db(path);
    auto old = Entries(1, 1000, true);
    auto recent = Entries(10001, 20000, true);
    db.Write(old, 1000);
    db.Write(recent, 1100);
    // The 1000 entries written on day 1000 are 100 days behind day 1100, past the 30 allowed. The
    // 1 GiB bound is far above what the rest needs, so nothing else goes.
    EXPECT_EQ(db.Prune(1100, 30, 1 << 30), 1000);
    EXPECT_FALSE(db.Find(1, 1).has_value());
    EXPECT_EQ(db.Stats().Entries, 20000);

    auto used = Entries(10001, 1000, true);
    // The first 1000 of the recent entries are marked as seen on day 1101, which makes them the
    // most recently used.
    db.Touch(
        [&] {
            std::vector<TCacheKey> keys;
            for (const TCacheEntry& e : used)
                keys.push_back(e.Key);
            return keys;
        }(),
        1101);
    const std::int64_t bound = 512 << 10;
    // The 512 KiB bound is smaller than the 20000 entries need, so entries are removed by least
    // recent use until the size fits.
    const std::int64_t removed = db.Prune(1101, 0, bound);
    EXPECT_GT(removed, 0);
    const TCacheStats s = db.Stats();
    EXPECT_LE(s.Bytes, bound);
    EXPECT_GT(s.Entries, 1000);
    // At most `removed` entries fewer than before, written as less-than with +1.
    EXPECT_LT(s.Entries, 20000 - removed + 1);
    for (const TCacheEntry& e : used) // used last: kept
        ASSERT_TRUE(db.Find(1, e.Key.Inode).has_value()) << e.Key.Inode;
}

TEST_F(ChecksumDbTest, AnEntryWithBothDigestsTakesLessThan150Bytes) {
    TChecksumDb db(path);
    auto v = Entries(1'000'000, 50000, true);
    db.Write(v, 1000);
    db.Prune(1000, 0, std::int64_t{1} << 40); // checkpoints the log into the database
    const TCacheStats s = db.Stats();
    EXPECT_EQ(s.Entries, 50000);
    // Integer division; it includes the file's page overhead, so this is an upper figure per
    // entry.
    EXPECT_LE(s.Bytes / s.Entries, 150) << s.Bytes;
    std::printf("%lld bytes per entry\n", static_cast<long long>(s.Bytes / s.Entries));
}

TEST_F(ChecksumDbTest, ClearRemovesEverything) {
    TChecksumDb db(path);
    auto v = Entries(1, 100, false);
    db.Write(v, 10);
    db.Clear();
    EXPECT_EQ(db.Stats().Entries, 0);
    EXPECT_FALSE(db.Find(1, 1).has_value());
}

TEST_F(ChecksumDbTest, AFileThatIsNoDatabaseIsReportedAsDamaged) {
    // 8192 bytes of 'x' at the database path: the constructor must throw a Damaged error, not
    // start a new database.
    folder.write(u"cache/checksums.db"_s, QByteArray(8192, 'x'));
    try {
        TChecksumDb db(path);
        FAIL() << "opened";
    } catch (const TCacheError& e) {
        EXPECT_EQ(e.Kind, TCacheError::TKind::Damaged) << e.what();
    }
}

} // namespace
} // namespace kestrix
