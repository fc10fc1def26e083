/*
 * Gives checksum-cache tests one way to run a complete search. CacheSearches turns on the cache at
 * DbPath, runs BeginSearch, RunSearch, EndSearch and GroupsOf in that order, and feeds the
 * file-system-type, racy-window and decoder seams into the search context. Free helpers make
 * seeded content, read and set file times, and rewrite files in place.
 */
#include "cachefixture.h"

#include "core/search/searchchecks.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <random>
#include <thread>

namespace kestrix::test {

TSearchOptions CacheSearches::Options(TCompareMode mode, int threads) const {
    TSearchOptions o = ContentOptions({Tree.path()}, mode, threads);
    o.UseChecksumCache = true;
    o.ChecksumCachePath = DbPath;
    return o;
}

// Limits are read from the options before the run. The context gets a default observer and no
// special folders. Groups are named relative to the tree root.
std::unique_ptr<ContentRun> CacheSearches::Search(const TSearchOptions& options) const {
    auto run = std::make_unique<ContentRun>();
    TScanObserver quiet;
    TSizeLimits limits;
    ReadSizeLimits(options, limits);
    const TSpecialFolders special = NoSpecialFolders();
    BeginSearch(run->State);
    TSearchContext context{nullptr, quiet, special, {}};
    context.CacheFileSystemType = FileSystemType;
    context.CacheRacyWindowNs = RacyWindow;
    context.PictureDecoder = Decoder;
    run->Outcome = RunSearch(run->State, options, limits, context);
    EndSearch(run->State, nullptr);
    run->Groups = GroupsOf(run->State, Tree.root());
    return run;
}

// A fixed seed gives the same bytes on every run. Each char keeps only the low 8 bits of a
// generator value.
QByteArray RandomBytes(qsizetype n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(gen());
    return b;
}

void LetTimesSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    // A failed stat is recorded but the zeroed struct is still returned.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

void SetMTime(const QString& path, const timespec& mtime) {
    // Access and modification times are both set to mtime.
    const timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void Overwrite(const QString& path, const QByteArray& content) {
    QFile f(path);
    // ReadWrite does not truncate, so the inode stays. resize() then drops any old tail beyond the
    // new content, and flush() hands the data to the system before the next stat or search.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(content), content.size());
    ASSERT_TRUE(f.resize(content.size()));
    ASSERT_TRUE(f.flush());
}

} // namespace kestrix::test
