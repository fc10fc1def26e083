/*
 * Checks that the scan treats one file or folder as one thing, however many paths reach it:
 * symlinked roots, bind mounts, list lines that spell one file in several ways, and links into
 * pseudo file systems. Each test builds a TempTree. It then runs either a full content search
 * through SearchRoots or Search into a ContentRun, or a walk through Walk into a WalkRun that
 * writes its log into the second tree. Afterwards it reads back the groups, statistics, found
 * files and log text. The bind-mount tests skip themselves when mount is refused, and they detach
 * the mount before asserting.
 */
#include "core/compare/contentfixture.h"
#include "core/scan/listfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// One directory entry is one file, whatever paths reach it.
class FileIdentityTest : public ::testing::Test {
protected:
    // The log goes to a tree of its own, so the files a walk logs into are never among the files
    // it searches.
    TempTree tree;
    TempTree logs;

    QString P(const QString& rel) const { return tree.path(rel); }
    // tree.root() is passed as the third argument; the group file names checked below, such as
    // "m/a", are relative to it.
    void SearchRoots(ContentRun& run, const QStringList& roots, TCompareMode mode = TCompareMode::cmCRC32) {
        Search(run, ContentOptions(roots, mode), tree.root());
    }
};

// Only two files exist, u and sub/w, both under x/data, and every root pair reaches them twice
// through the link y.
TEST_F(FileIdentityTest, RootsThatReachOneFolderByTwoPathsAreWalkedOnce) {
    tree.write(u"x/data/u"_s, "only copy");
    tree.write(u"x/data/sub/w"_s, "other");
    // y points at x, so y/data is x/data under another path.
    tree.symlink(P(u"x"_s), u"y"_s);
    const struct {
        const char* what;
        QStringList roots;
    } cases[] = {
        {"link above the second root", {P(u"x/data"_s), P(u"y/data"_s)}},
        {"link above the first root", {P(u"y/data"_s), P(u"x/data"_s)}},
        {"second root inside the first through a link", {P(u"x"_s), P(u"y/data/sub"_s)}},
    };
    for (const auto& c : cases) {
        for (const TCompareMode mode : {TCompareMode::cmCRC32, TCompareMode::cmFileName}) {
            ContentRun run;
            SearchRoots(run, c.roots, mode);
            // A double walk would report u as a duplicate of itself; in cmFileName mode the two
            // copies would match by name alone.
            EXPECT_TRUE(run.Groups.empty()) << c.what << ": a file is never its own duplicate";
            // 2 means each file was counted once. Walking both roots would give 4 in the first two
            // cases and 3 in the third, where only sub/w is reached twice.
            EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 2) << c.what;
        }
    }

    WalkRun walk;
    // x/data comes first, so y/data is the root skipped, and the log names the path it matched.
    Walk(walk, WalkOptions({P(u"x/data"_s), P(u"y/data"_s)}), NoSpecialFolders(), logs.path());
    EXPECT_TRUE(walk.LogText.contains(u"Folder Skipped\t"_s + P(u"y/data/"_s) + u"\t[Same folder as "_s +
                                      P(u"x/data/"_s) + u']'))
        << walk.LogText.toStdString();
}

// Master select mode: a search-range folder that is a master folder by another path would pair
// every master file with itself.
TEST_F(FileIdentityTest, MasterSelectModeTakesAFolderOnceAcrossBothLists) {
    tree.write(u"m/a"_s, "content");
    tree.symlink(P(u"m"_s), u"alias"_s);
    TSearchOptions o = ContentOptions({P(u"m"_s)}, TCompareMode::cmCRC32);
    // In master select mode, the excluded folders are the search range. Here the range alias is
    // the master m itself, so m/a would be paired with itself.
    o.SourceTarget = true;
    o.ExcludeDirectories = {P(u"alias"_s)};
    ContentRun run;
    Search(run, o, tree.root());
    // No group means alias was recognised as m and its file taken once.
    EXPECT_TRUE(run.Groups.empty());
}

TEST_F(FileIdentityTest, ABindMountIsTheSameFolder) {
    tree.write(u"real/f"_s, "bound");
    tree.mkdir(u"bind"_s);
    // Binding needs privileges that test hosts often lack, so a refused mount skips the test
    // rather than failing it.
    if (::mount(QFile::encodeName(P(u"real"_s)).constData(), QFile::encodeName(P(u"bind"_s)).constData(),
                nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    ContentRun run;
    SearchRoots(run, {P(u"real"_s), P(u"bind"_s)});
    ::umount2(QFile::encodeName(P(u"bind"_s)).constData(), MNT_DETACH);
    EXPECT_TRUE(run.Groups.empty());
    // f is reached through both real and bind but must be counted once.
    EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 1);
}

// Master select mode: the search-range folder bound inside the master tree is still the range,
// known by its identity, not a master folder by its other path.
TEST_F(FileIdentityTest, ARangeFolderBoundInsideTheMasterTreeStaysTheRange) {
    tree.write(u"m/a"_s, "content");
    tree.write(u"r/b"_s, "content");
    tree.mkdir(u"m/alias"_s);
    // r is bound inside the master tree, so walking m meets the range again at m/alias.
    if (::mount(QFile::encodeName(P(u"r"_s)).constData(), QFile::encodeName(P(u"m/alias"_s)).constData(),
                nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    TSearchOptions o = ContentOptions({P(u"m"_s)}, TCompareMode::cmCRC32);
    o.SourceTarget = true;
    // r is the search range. Its file b holds the same bytes as m/a, so exactly one pair should
    // form.
    o.ExcludeDirectories = {P(u"r"_s)};
    ContentRun run;
    Search(run, o, tree.root());
    ::umount2(QFile::encodeName(P(u"m/alias"_s)).constData(), MNT_DETACH);
    ASSERT_EQ(run.Groups.size(), 1u) << "the range file pairs with the master";
    QStringList files = run.Groups[0].Files;
    files.sort();
    EXPECT_EQ(files, (QStringList{u"m/a"_s, u"r/b"_s}));
    // A PathInd at or above FirstTargetPathIndex marks a range file. The loop requires b on the
    // range side and a on the master side, so b did not enter as a master file through m/alias.
    for (const TFileInfoType& f : run.State.DupFiles)
        EXPECT_EQ(f.PathInd >= run.State.FirstTargetPathIndex, f.Name == u"b"_s) << f.Name.toStdString();
}

// The list file names one file in four ways, and its hard link, which is another entry.
TEST_F(FileIdentityTest, AListFileTakesEachFileOnce) {
    tree.write(u"dir/p"_s, "listed");
    // q is a second directory entry for p, so it is a separate file with identical content.
    tree.hardlink(u"dir/p"_s, u"dir/q"_s);
    tree.mkdir(u"other"_s);
    tree.symlink(P(u"dir"_s), u"lnk"_s);
    const QByteArray lines[] = {
        QFile::encodeName(P(u"dir/p"_s)),
        QFile::encodeName(P(u"dir/p"_s)),
        QFile::encodeName(P(u"dir/./p"_s)),
        QFile::encodeName(P(u"other/../dir/p"_s)),
        QFile::encodeName(tree.root() + u"/dir//p"_s),
        QFile::encodeName(P(u"lnk/p"_s)),
        QFile::encodeName(P(u"dir/q"_s)),
    };
    // Lines are joined with '\n'. Six lines name p, through repeats, ".", "..", a doubled slash
    // and the link lnk, and the last line names q.
    const QString list =
        tree.write(u"list.txt"_s, QByteArrayList(std::begin(lines), std::end(lines)).join('\n'));
    TSearchOptions o = ContentOptions({}, TCompareMode::cmCRC32);
    o.ListFile = list;
    ContentRun run;
    Search(run, o, tree.root());
    // 2 is p once plus q: all the spellings of p, including the one through lnk, collapse to one
    // file.
    EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 2);
    ASSERT_EQ(run.Groups.size(), 1u) << "the hard link stays a duplicate of its other name";
    EXPECT_EQ(run.Groups[0].Files, (QStringList{u"dir/p"_s, u"dir/q"_s}));
    // Path index 0 is the only one used, so every spelling of dir became one stored folder.
    EXPECT_EQ(run.State.LastPathIndex(), 0) << "one folder, one path entry";
}

// Pseudo file systems are known by their type, so a link to "/" does not lead into them.
TEST_F(FileIdentityTest, PseudoFileSystemsThroughALinkAreNeverRead) {
    tree.symlink(u"/"_s, u"lnk"_s);
    // Both roots lie in sysfs and procfs, reached through the link to "/"; a root missing on the
    // host is passed over.
    for (const QString& root : {P(u"lnk/sys/devices/system/cpu/cpu0"_s), P(u"lnk/proc/sys/kernel"_s)}) {
        if (!QFile::exists(root))
            continue;
        WalkRun walk;
        TSearchOptions o = WalkOptions({root});
        // Every skip option is turned off, so only the detected file-system type can keep these
        // folders out.
        o.SkipSysFolders = o.SkipHiddenFiles = o.SkipSysFiles = o.SkipZero = o.SkipTempFiles = false;
        Walk(walk, o, TSpecialFolders::Detect(), logs.path());
        EXPECT_TRUE(walk.Found.isEmpty()) << root.toStdString();
        // The whole root is logged as a system folder rather than being walked.
        EXPECT_TRUE(walk.LogText.contains(u"Folder Skipped\t"_s + root + u"/\t[System Folder]"_s))
            << walk.LogText.toStdString();
    }
    tree.write(u"real.txt"_s, "x");
    // The list names a procfs file through the link and then one real file.
    const QString list = tree.write(u"list.txt"_s, QFile::encodeName(P(u"lnk/proc/self/status"_s)) + '\n' +
                                                       QFile::encodeName(P(u"real.txt"_s)));
    ScanState state;
    state.ReserveForWalk();
    state.StopRequested = false; // as a running search has it
    const TSpecialFolders special = TSpecialFolders::Detect();
    // The detected special folders are handed to the list loader, so it can reject the procfs
    // entry by its file system.
    LoadListFile(state, list, TCompareMode::cmCRC32, {}, &special);
    ASSERT_EQ(state.FoundFiles.size(), 1u);
    EXPECT_EQ(state.FoundFiles[0].Name, u"real.txt"_s);
}

// A folder that was listed as a folder but cannot be opened any more is counted and logged.
TEST_F(FileIdentityTest, AFolderThatCannotBeOpenedIsCountedNotDropped) {
    tree.write(u"a/f"_s, "x");
    tree.write(u"b/g"_s, "x");
    RecordingObserver observer;
    bool swapped = false;
    observer.OnFolder = [&] { // after the root is listed, before "b" is opened
        // OnFolder fires for every folder; the flag limits the swap to the first call.
        if (swapped)
            return;
        swapped = true;
        QDir(P(u"b"_s)).removeRecursively();
        // b becomes a link to a after it was listed as a folder. The walk then fails to open b as
        // a folder, since links are not followed.
        tree.symlink(P(u"a"_s), u"b"_s);
    };
    WalkRun walk;
    Walk(walk, WalkOptions({tree.path()}), NoSpecialFolders(), logs.path(), &observer);
    // Only a/f is found, so the walk did not reach a a second time through the new link at b.
    EXPECT_EQ(walk.Found, QStringList{P(u"a/f"_s)});
    // The unreadable folder is recorded as exactly one FolderNotRead error rather than silently
    // dropped.
    EXPECT_EQ(walk.State.Errors.Count(TScanError::TKind::FolderNotRead), 1);
    EXPECT_TRUE(walk.LogText.contains(u"\t"_s + P(u"b/"_s) + u"\t["_s)) << walk.LogText.toStdString();
}

} // namespace
} // namespace kestrix::test
