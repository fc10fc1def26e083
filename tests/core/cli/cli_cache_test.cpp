/*
 * Runs the built kestrix-cli as a child process on one temporary tree, with HOME, XDG_CACHE_HOME
 * and the settings file pointed into a second one, and checks how scans use and report the
 * checksum cache. Start launches a process and Finish waits for it, so Run covers one process,
 * while the concurrency test starts two before waiting on either. Scan builds CRC32 JSON scan
 * arguments, and FromCache reads the total of files the cache answered. Each test is skipped on a
 * file system without trusted change times.
 */
#include "core/cache/cachefixture.h"
#include "core/cache/filesystems.h"
#include "core/compare/audiofiles.h"
#include "support/clirun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// kestrix-cli with settings and a checksum cache of the test's own.
class ChecksumCacheCli : public ::testing::Test {
protected:
    TempTree tree;
    // Holds the settings file and, through HOME and XDG_CACHE_HOME, the cache the program writes;
    // the damaged-cache test opens cache/kestrix/checksums.db under it.
    TempTree home;

    void SetUp() override {
        home.write(u"Kestrix.ini"_s, {});
        // Without change times the cache trusts, nothing is cached on this machine's disk.
        TFileSystemTable table;
        // The file system is looked up by the device number of the tree's folder; no entry found
        // counts like one without nanosecond times.
        const auto fs = table.Find(StatOf(tree.path()).st_dev);
        if (!fs || !fs->NanosecondTimes)
            GTEST_SKIP() << "the temporary folder's file system keeps no trusted change times";
    }

    void Start(QStringList args, QProcess& p) {
        // The options go right after the subcommand at index 0, so args must already hold that
        // subcommand.
        args.insert(1, u"--settings"_s);
        args.insert(2, home.path(u"Kestrix.ini"_s));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CACHE_HOME"_s, home.path(u"cache"_s));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
    }
    static CliResult Finish(QProcess& p) { return FinishCli(p); }
    CliResult Run(const QStringList& args) {
        QProcess p;
        Start(args, p);
        return Finish(p);
    }
    // An empty cache argument leaves out --cache, so the program's default applies; the folder
    // always comes last.
    QStringList Scan(const QString& folder, const QString& cache = {}) {
        return QStringList{u"scan"_s,     u"--mode"_s, u"crc32"_s, u"--no-skip-temp-files"_s,
                           u"--format"_s, u"json"_s}
               << (cache.isEmpty() ? QStringList{} : QStringList{u"--cache"_s, cache}) << folder;
    }
    static QJsonObject Json(const CliResult& r) { return QJsonDocument::fromJson(r.Out).object(); }
    // Returns the raw JSON value, not an int, so a run with the cache off (null) can be told from
    // one that used it and got no hits (0).
    static QJsonValue FromCache(const CliResult& r) {
        return Json(r)[u"totals"_s].toObject()[u"filesFromCache"_s];
    }
};

// Each set i gets two files of one content generated from seed i, so every set forms its own pair:
// 20 sets give 40 files in 20 groups.
void WriteCopies(const TempTree& tree, const QString& folder, int sets) {
    for (int i = 0; i < sets; ++i) {
        const QByteArray content = RandomBytes(2000 + i, static_cast<std::uint32_t>(i));
        tree.write(u"%1/%2-a"_s.arg(folder).arg(i), content);
        tree.write(u"%1/%2-b"_s.arg(folder).arg(i), content);
    }
}

TEST_F(ChecksumCacheCli, ScansSayWhatTheCacheAnsweredAndTheCacheCommandShowsAndEmptiesIt) {
    WriteCopies(tree, u"t"_s, 20);
    LetTimesSettle();
    const CliResult none = Run({u"cache"_s, u"--stats"_s});
    EXPECT_EQ(none.ExitCode, 0) << none.Err.toStdString();
    EXPECT_TRUE(none.Out.contains("(none yet)")) << none.Out.toStdString();

    const CliResult first = Run(Scan(tree.path()));
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    EXPECT_EQ(FromCache(first), QJsonValue(0));
    // The second scan answers all 40 unchanged files from the cache and must still give the same
    // groups.
    const CliResult again = Run(Scan(tree.path()));
    EXPECT_EQ(FromCache(again), QJsonValue(40));
    EXPECT_EQ(Json(again)[u"groups"_s], Json(first)[u"groups"_s]);
    // With --cache off filesFromCache is null, refresh takes nothing from the cache, and an
    // unknown value is a usage error with exit code 2.
    EXPECT_EQ(FromCache(Run(Scan(tree.path(), u"off"_s))), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(FromCache(Run(Scan(tree.path(), u"refresh"_s))), QJsonValue(0));
    EXPECT_EQ(Run(Scan(tree.path(), u"sometimes"_s)).ExitCode, 2);

    const CliResult stats = Run({u"cache"_s, u"--stats"_s});
    EXPECT_EQ(stats.ExitCode, 0) << stats.Err.toStdString();
    // In crc32 mode all 40 entries are whole-file checksums, and prune removes none because every
    // cached file still exists.
    EXPECT_TRUE(stats.Out.contains("Entries: 40 (first blocks: 0, whole files: 40, music tags: 0)"))
        << stats.Out.toStdString();
    const CliResult prune = Run({u"cache"_s, u"--prune"_s});
    EXPECT_EQ(prune.ExitCode, 0) << prune.Err.toStdString();
    EXPECT_TRUE(prune.Out.contains("Entries removed: 0")) << prune.Out.toStdString();
    // After --clear the cache is empty and the next scan gets no hits; the cache command with no
    // option exits 2.
    EXPECT_EQ(Run({u"cache"_s, u"--clear"_s}).ExitCode, 0);
    EXPECT_TRUE(Run({u"cache"_s, u"--stats"_s}).Out.contains("Entries: 0 "));
    EXPECT_EQ(FromCache(Run(Scan(tree.path()))), QJsonValue(0));
    EXPECT_EQ(Run({u"cache"_s}).ExitCode, 2);
}

TEST_F(ChecksumCacheCli, ADamagedCacheIsNamedInANoteAndTheScanGoesOn) {
    WriteCopies(tree, u"t"_s, 3);
    LetTimesSettle();
    const CliResult first = Run(Scan(tree.path()));
    ASSERT_EQ(first.ExitCode, 0);
    // Overwriting the database with 4096 'x' bytes leaves a file that is no valid database, yet
    // the scan must succeed with the same groups.
    QFile db(home.path(u"cache/kestrix/checksums.db"_s));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(QByteArray(4096, 'x'));
    db.close();
    const CliResult damaged = Run(Scan(tree.path()));
    EXPECT_EQ(damaged.ExitCode, 0);
    EXPECT_EQ(Json(damaged)[u"groups"_s], Json(first)[u"groups"_s]);
    EXPECT_TRUE(damaged.Err.contains(u"Note: The checksum cache was damaged; it was set aside"_s))
        << damaged.Err.toStdString();
}

// Music mode keeps the tags it read; a file whose tags changed is read again.
TEST_F(ChecksumCacheCli, MusicTagsOfUnchangedFilesComeFromTheCache) {
    // Three files in two folders and three formats with the same title and artist, so tag mode
    // puts all three in one group.
    for (const char* name : {"a/one.mp3", "b/one.ogg", "a/two.flac"})
        ASSERT_EQ(MakeAudioFile(tree.path(QString::fromUtf8(name)), 0.5, {u"title=Same"_s, u"artist=Band"_s}),
                  QString());
    LetTimesSettle();
    const QStringList scan{u"scan"_s,     u"--mode"_s, u"music"_s, u"--no-skip-temp-files"_s,
                           u"--format"_s, u"json"_s,   tree.path()};
    const CliResult first = Run(scan);
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    ASSERT_EQ(Json(first)[u"groups"_s].toArray().size(), 1);
    const CliResult again = Run(scan);
    EXPECT_EQ(FromCache(again), QJsonValue(3));
    EXPECT_EQ(Json(again)[u"groups"_s], Json(first)[u"groups"_s]); // tags, durations and bit rates too

    // Retitling two.flac changes it on disk, so only the other two come from the cache and the
    // group shrinks to them.
    ASSERT_EQ(SetTitlesAndArtists({tree.path(u"a/two.flac"_s), u"Other"_s, u"Band"_s}), QString());
    LetTimesSettle();
    const CliResult changed = Run(scan);
    EXPECT_EQ(FromCache(changed), QJsonValue(2));
    const QJsonArray groups = Json(changed)[u"groups"_s].toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0][u"files"_s].toArray().size(), 2);
}

// Two programs search at once with one cache; what each kept serves the next search of either.
class ChecksumCacheProcesses : public ChecksumCacheCli {};

TEST_F(ChecksumCacheProcesses, TwoSearchesWriteOneCacheAtOnce) {
    WriteCopies(tree, u"one"_s, 400);
    WriteCopies(tree, u"two"_s, 400);
    LetTimesSettle();
    QProcess a;
    QProcess b;
    // Both processes are started before either is waited on, so the two scans, 800 files each,
    // write the shared cache at the same time.
    Start(Scan(tree.path(u"one"_s)), a);
    Start(Scan(tree.path(u"two"_s)), b);
    const CliResult ra = Finish(a);
    const CliResult rb = Finish(b);
    for (const CliResult* r : {&ra, &rb}) {
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
        EXPECT_FALSE(r->Err.contains(u"checksum cache"_s)) << r->Err.toStdString();
        EXPECT_EQ(Json(*r)[u"groups"_s].toArray().size(), 400);
    }
    // Each later scan takes all 800 files of its folder from the cache, so neither process lost
    // what the other wrote.
    EXPECT_EQ(FromCache(Run(Scan(tree.path(u"one"_s)))), QJsonValue(800));
    EXPECT_EQ(FromCache(Run(Scan(tree.path(u"two"_s)))), QJsonValue(800));
}

} // namespace
} // namespace kestrix::test
