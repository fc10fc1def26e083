#include "cachefixture.h"
#include "core/cache/checksumdb.h"
#include "core/cache/filesystems.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::CacheSearches;
using test::ContentRun;

constexpr qsizetype SmallSize = 1000;
constexpr qsizetype LargeSize = 200000; // above one block: first block and tail, then the rest

// Two equal files and a third of their size that differs in its middle only: for a large file
// neither its first block nor its tail tells it apart, only the whole content does.
struct Trio {
    QString A, B, C;
    QByteArray Same, Other;
};

Trio WriteTrio(const test::TempTree& tree, const QString& prefix, qsizetype size, std::uint32_t seed) {
    Trio t;
    t.Same = test::RandomBytes(size, seed);
    t.Other = t.Same;
    t.Other[size / 2] = static_cast<char>(t.Other[size / 2] ^ 0x55);
    t.A = tree.write(prefix + u"a.bin"_s, t.Same);
    t.B = tree.write(prefix + u"sub/b.bin"_s, t.Same);
    t.C = tree.write(prefix + u"c.bin"_s, t.Other);
    return t;
}

QStringList Members(const ContentRun& run) {
    QStringList groups;
    for (const test::SeenGroup& g : run.Groups) {
        QStringList files = g.Files;
        files.sort();
        groups << files.join(u'+');
    }
    groups.sort();
    return groups;
}

// The file systems of a test machine (an overlay in a container) count as one whose change times
// are trusted; FileSystemsWithoutTrustedChangeTimesAreNotCached and the file-system table's own
// test look at the types.
class ChecksumCacheTest : public ::testing::Test, public CacheSearches {
protected:
    ChecksumCacheTest() { FileSystemType = u"ext4"_s; }
};

TEST(FileSystemTable, KnowsTheFileSystemOfATemporaryFolderAndWhichTypesToTrust) {
    const test::TempTree tree;
    TFileSystemTable table;
    const auto fs = table.Find(test::StatOf(tree.path()).st_dev);
    ASSERT_TRUE(fs.has_value());
    EXPECT_FALSE(fs->Identity.isEmpty());
    EXPECT_FALSE(fs->Type.isEmpty());
    EXPECT_EQ(fs->NanosecondTimes, HasNanosecondChangeTimes(fs->Type));
    EXPECT_FALSE(table.Find(0xFFFF'FFFF'0000ull).has_value()); // no such device mounted
    for (const QString& type : {u"ext4"_s, u"xfs"_s, u"btrfs"_s, u"tmpfs"_s})
        EXPECT_TRUE(HasNanosecondChangeTimes(type)) << type.toStdString();
    for (const QString& type :
         {u"vfat"_s, u"exfat"_s, u"fuseblk"_s, u"ntfs"_s, u"nfs"_s, u"nfs4"_s, u"cifs"_s, u"overlay"_s})
        EXPECT_FALSE(HasNanosecondChangeTimes(type)) << type.toStdString();
}

TEST_F(ChecksumCacheTest, AnUnchangedRescanIsAnsweredFromTheCacheWithTheSameGroups) {
    WriteTrio(Tree, u"s"_s, SmallSize, 1);
    WriteTrio(Tree, u"l"_s, LargeSize, 2);
    Tree.write(u"unique.bin"_s, test::RandomBytes(5000, 3)); // no other file of its size: never read
    test::LetTimesSettle();
    const QStringList expected{u"la.bin+lsub/b.bin"_s, u"sa.bin+ssub/b.bin"_s};
    // One thread reads in list order; more read first blocks during the walk, which the cache spares.
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        DbPath = CacheFolder.path(u"threads%1.db"_s.arg(threads));
        const auto first = Search(TCompareMode::cmCRC32, threads);
        EXPECT_EQ(Members(*first), expected);
        EXPECT_EQ(first->Outcome.FilesFromCache, 0);
        EXPECT_TRUE(first->Outcome.CacheNotes.isEmpty())
            << first->Outcome.CacheNotes.join(u'\n').toStdString();

        const auto again = Search(TCompareMode::cmCRC32, threads);
        EXPECT_EQ(Members(*again), expected);
        EXPECT_EQ(again->Outcome.FilesFromCache, 6); // both trios, nothing read
        EXPECT_EQ(again->Groups, first->Groups);     // the same numbers and checksums too
        EXPECT_TRUE(
            again->Outcome.Summary.Body.contains(u"Files answered from the checksum cache: <b>6</b>"_s));

        TSearchOptions off = Options(TCompareMode::cmCRC32, threads);
        off.UseChecksumCache = false;
        const auto without = Search(off);
        EXPECT_EQ(without->Groups, first->Groups);
        EXPECT_EQ(without->Outcome.FilesFromCache, -1);
    }
}

TEST_F(ChecksumCacheTest, AChangedFileIsReadAgainWhateverKeepsItsSizeAndTimes) {
    enum class Change { InPlaceTimePutBack, ReplacedThroughRename, DeletedAndWrittenAnew };
    for (const qsizetype size : {SmallSize, LargeSize}) {
        for (const Change change :
             {Change::InPlaceTimePutBack, Change::ReplacedThroughRename, Change::DeletedAndWrittenAnew}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", change " << static_cast<int>(change));
            const QString prefix = u"%1-%2/"_s.arg(size).arg(static_cast<int>(change));
            const Trio t = WriteTrio(Tree, prefix, size,
                                     static_cast<std::uint32_t>(size) + static_cast<std::uint32_t>(change));
            test::LetTimesSettle();
            TSearchOptions options = Options();
            options.Directories = {Tree.path(prefix.chopped(1))};
            const auto before = Search(options);
            ASSERT_EQ(before->Groups.size(), 1u);
            EXPECT_EQ(before->Groups[0].Files.size(), 2);

            // b now holds c's content, with b's size and modification time to the nanosecond.
            const timespec mtime = test::StatOf(t.B).st_mtim;
            switch (change) {
            case Change::InPlaceTimePutBack:
                test::Overwrite(t.B, t.Other);
                break;
            case Change::ReplacedThroughRename: {
                const QString x = Tree.write(prefix + u"sub/x.tmp"_s, t.Other);
                ASSERT_EQ(::rename(QFile::encodeName(x).constData(), QFile::encodeName(t.B).constData()), 0);
                break;
            }
            case Change::DeletedAndWrittenAnew: // the file system may give it the same inode number
                ASSERT_TRUE(QFile::remove(t.B));
                Tree.write(prefix + u"sub/b.bin"_s, t.Other);
                break;
            }
            test::SetMTime(t.B, mtime);
            ASSERT_EQ(test::StatOf(t.B).st_size, size);

            const auto after = Search(options);
            EXPECT_EQ(Members(*after), QStringList{prefix + u"c.bin+"_s + prefix + u"sub/b.bin"_s});
            EXPECT_GT(after->Outcome.FilesFromCache, 0); // a and c are unchanged
        }
    }
}

TEST_F(ChecksumCacheTest, WhatIsReadOfFilesChangedJustBeforeTheSearchIsNotKept) {
    WriteTrio(Tree, u"s"_s, SmallSize, 7);
    WriteTrio(Tree, u"l"_s, LargeSize, 8);
    // Every file was changed within the window before the search: a change right after the read
    // could leave all its times as they were.
    RacyWindow = 3600'000'000'000;
    Search();
    const auto racy = Search();
    EXPECT_EQ(racy->Outcome.FilesFromCache, 0);
    EXPECT_EQ(racy->Groups.size(), 2u);

    RacyWindow = 0;
    Search();
    EXPECT_EQ(Search()->Outcome.FilesFromCache, 6);
}

TEST_F(ChecksumCacheTest, ByteModeNeverTakesADigestFromTheCache) {
    const Trio t = WriteTrio(Tree, u"s"_s, SmallSize, 11);
    test::LetTimesSettle();
    Search();
    // c's entry now claims a's content, as a wrong cache would.
    {
        TChecksumDb db(DbPath);
        TFileSystemTable fileSystems;
        const auto fs = fileSystems.Find(test::StatOf(t.A).st_dev);
        ASSERT_TRUE(fs.has_value());
        const std::int64_t id = db.FileSystemId(fs->Identity);
        const auto a = db.Find(id, test::StatOf(t.A).st_ino);
        auto c = db.Find(id, test::StatOf(t.C).st_ino);
        ASSERT_TRUE(a && c && a->WholeFile && c->WholeFile);
        c->WholeFile = a->WholeFile;
        std::vector<TCacheEntry> entries{*c};
        db.Write(entries, TodayNumber());
    }
    EXPECT_EQ(Members(*Search()), QStringList{u"sa.bin+sc.bin+ssub/b.bin"_s}); // CRC32 mode believes it
    const auto bytes = Search(TCompareMode::cmByteByByte);
    EXPECT_EQ(Members(*bytes), QStringList{u"sa.bin+ssub/b.bin"_s});
    EXPECT_EQ(bytes->Outcome.FilesFromCache, 0);
}

TEST_F(ChecksumCacheTest, ADamagedDatabaseIsSetAsideAndTheSearchGoesOn) {
    enum class Damage { Garbage, ValueChangedBehindItsBack };
    WriteTrio(Tree, u"s"_s, SmallSize, 21);
    WriteTrio(Tree, u"l"_s, LargeSize, 22);
    test::LetTimesSettle();
    const QStringList expected{u"la.bin+lsub/b.bin"_s, u"sa.bin+ssub/b.bin"_s};
    for (const Damage damage : {Damage::Garbage, Damage::ValueChangedBehindItsBack}) {
        SCOPED_TRACE(static_cast<int>(damage));
        DbPath = CacheFolder.path(u"damage%1/checksums.db"_s.arg(static_cast<int>(damage)));
        Search();
        ASSERT_EQ(Search()->Outcome.FilesFromCache, 6);
        if (damage == Damage::Garbage) {
            QFile f(DbPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(test::RandomBytes(65536, 5));
        } else {
            // Every whole-file digest alike: believed, it would make all files of a size equal.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(DbPath).constData(), &db), SQLITE_OK);
            const int rc = sqlite3_exec(db, "UPDATE files SET whole = zeroblob(20) WHERE whole IS NOT NULL",
                                        nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK);
        }
        const auto damaged = Search();
        EXPECT_EQ(Members(*damaged), expected);
        EXPECT_EQ(damaged->Outcome.FilesFromCache, 0);
        ASSERT_EQ(damaged->Outcome.CacheNotes.size(), 2)
            << damaged->Outcome.CacheNotes.join(u'\n').toStdString();
        EXPECT_TRUE(damaged->Outcome.CacheNotes[1].contains(u"set aside"_s));
        EXPECT_TRUE(damaged->Outcome.Summary.Body.contains(u"set aside"_s));
        const QFileInfo db(DbPath);
        EXPECT_EQ(db.dir().entryList({u"checksums.db.damaged-*"_s}, QDir::Files).size(), 1);

        // The next search starts a new cache.
        const auto next = Search();
        EXPECT_TRUE(next->Outcome.CacheNotes.isEmpty());
        EXPECT_EQ(Members(*next), expected);
        EXPECT_EQ(Search()->Outcome.FilesFromCache, 6);
    }
}

TEST_F(ChecksumCacheTest, ADatabaseLockedTooLongIsLeftAloneForTheSearch) {
    WriteTrio(Tree, u"s"_s, SmallSize, 31);
    test::LetTimesSettle();
    Search();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(DbPath).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto locked = Search();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(Members(*locked), QStringList{u"sa.bin+ssub/b.bin"_s});
    ASSERT_EQ(locked->Outcome.CacheNotes.size(), 1);
    EXPECT_TRUE(locked->Outcome.CacheNotes[0].contains(u"in use"_s));
    EXPECT_TRUE(QFile::exists(DbPath)); // not set aside: another program works with it
    EXPECT_EQ(Search()->Outcome.FilesFromCache, 3);
}

TEST_F(ChecksumCacheTest, FileSystemsWithoutTrustedChangeTimesAreNotCached) {
    WriteTrio(Tree, u"s"_s, SmallSize, 41);
    test::LetTimesSettle();
    for (const QString& type : {u"vfat"_s, u"exfat"_s, u"fuseblk"_s, u"nfs4"_s, u"cifs"_s, u"overlay"_s}) {
        SCOPED_TRACE(type.toStdString());
        FileSystemType = type;
        Search();
        const auto again = Search();
        EXPECT_EQ(again->Outcome.FilesFromCache, 0);
        EXPECT_EQ(Members(*again), QStringList{u"sa.bin+ssub/b.bin"_s});
        EXPECT_EQ(TChecksumDb(DbPath).Stats().Entries, 0);
    }
    FileSystemType = u"ext4"_s;
    Search();
    EXPECT_EQ(Search()->Outcome.FilesFromCache, 3);
}

TEST_F(ChecksumCacheTest, RefreshReadsEverythingAndKeepsIt) {
    WriteTrio(Tree, u"s"_s, SmallSize, 51);
    test::LetTimesSettle();
    Search();
    TSearchOptions refresh = Options();
    refresh.RefreshChecksumCache = true;
    EXPECT_EQ(Search(refresh)->Outcome.FilesFromCache, 0);
    EXPECT_EQ(Search()->Outcome.FilesFromCache, 3);
}

} // namespace
} // namespace kestrix
