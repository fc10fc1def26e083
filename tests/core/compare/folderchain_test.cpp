#include "contentfixture.h"
#include "support/descriptorlimit.h"
#include "support/folderchain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <pthread.h>
#include <QFile>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// At the first status after the walk, before anything is read, tree's folder "p" becomes a link
// to outside's.
void SwapForLinkAfterTheWalk(ContentObserver& observer, const TempTree& tree, const TempTree& outside) {
    observer.OnStatus = [&tree, &outside, swapped = false](const QString&) mutable {
        if (swapped)
            return;
        swapped = true;
        ASSERT_EQ(::rename(QFile::encodeName(tree.path(u"p"_s)).constData(),
                           QFile::encodeName(tree.path(u"p.old"_s)).constData()),
                  0);
        tree.symlink(outside.path(u"p"_s), u"p"_s);
    };
}

class FolderChainModes : public ::testing::TestWithParam<TCompareMode> {
protected:
    TempTree tree;
};

// Files below a path of more than PATH_MAX bytes are walked and compared like any other.
TEST_P(FolderChainModes, FilesBelowAPathLongerThanPathMaxAreCompared) {
    const std::string name(99, 'n');
    const QByteArray same = "same content in three places";
    tree.write(u"top"_s, same);
    const FolderChain chain(tree.path(), name, 50, {{0, same}, {49, same}});
    ContentRun run;
    Search(run, ContentOptions({tree.path()}, GetParam()), tree.root());
    ASSERT_EQ(run.Groups.size(), 1u);
    EXPECT_EQ(run.Groups[0].Files.size(), 3);
    EXPECT_GT(run.Groups[0].Files.join(u'\n').size(), 5000);
    EXPECT_EQ(run.Outcome.FilesNotRead, 0);
}

// A parent folder swapped for a link between the walk and the comparison: the file behind the
// link is never read, and the file the walk saw is dropped and reported as changed.
TEST_P(FolderChainModes, AFolderSwappedForALinkAfterTheWalkIsNeverEntered) {
    TempTree outside;
    tree.write(u"p/d/f.txt"_s, "AAAA");
    tree.write(u"e/g.txt"_s, "BBBB");
    outside.write(u"p/d/f.txt"_s, "BBBB");
    for (const int threads : {1, 2}) {
        ContentObserver observer;
        SwapForLinkAfterTheWalk(observer, tree, outside);
        ContentRun run;
        Search(run, ContentOptions({tree.path()}, GetParam(), threads), tree.root(), &observer);
        EXPECT_TRUE(run.Groups.empty()) << threads << " thread(s): the file outside was read";
        EXPECT_EQ(run.Outcome.FilesChanged, 1);
        EXPECT_TRUE(run.Outcome.Summary.Body.contains(u"files changed since the search: <b>1</b>"_s));
        const std::vector<TScanError> errors = run.State.Errors.List();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Path, tree.path(u"p/d/f.txt"_s));
        EXPECT_EQ(errors[0].Reason, u"changed since the search"_s);
        ::unlink(QFile::encodeName(tree.path(u"p"_s)).constData());
        ::rename(QFile::encodeName(tree.path(u"p.old"_s)).constData(),
                 QFile::encodeName(tree.path(u"p"_s)).constData());
    }
}

// Several files of one swapped folder, equal to a file elsewhere, with several reading threads:
// every one is reported as changed and none joins a group, whichever thread opens its folder first
// (and whatever was read of it while the walk went on).
TEST(FolderChain, EveryFileOfASwappedFolderIsChangedNeverGrouped) {
    TempTree tree;
    TempTree outside;
    for (const QString& name : {u"p/d/f1.txt"_s, u"p/d/f2.txt"_s, u"p/d/f3.txt"_s, u"e/g.txt"_s})
        tree.write(name, "AAAA");
    outside.write(u"p/d/f1.txt"_s, "AAAA");
    ContentObserver observer;
    SwapForLinkAfterTheWalk(observer, tree, outside);
    ContentRun run;
    Search(run, ContentOptions({tree.path()}, TCompareMode::cmCRC32, 2), tree.root(), &observer);
    EXPECT_TRUE(run.Groups.empty());
    EXPECT_EQ(run.Outcome.FilesChanged, 3) << "the files of the swapped folder are changed, never grouped";
}

// Hard links stay in their groups, but an inode counts once in the space figures.
TEST_P(FolderChainModes, HardLinksCountOnceInTheTotals) {
    tree.writeSized(u"a"_s, 1000, 'a');
    tree.hardlink(u"a"_s, u"a-link"_s);
    tree.writeSized(u"b"_s, 1000, 'a');
    tree.writeSized(u"c"_s, 500, 'c');
    tree.hardlink(u"c"_s, u"c-link"_s);
    ContentRun run;
    Search(run, ContentOptions({tree.path()}, GetParam()), tree.root());
    ASSERT_EQ(run.Groups.size(), 2u);
    EXPECT_EQ(run.Groups[0].Files, (QStringList{u"a"_s, u"a-link"_s, u"b"_s}));
    EXPECT_EQ(run.Groups[1].Files, (QStringList{u"c"_s, u"c-link"_s}));
    EXPECT_EQ(run.State.OrigSizeTotal, 1500);
    EXPECT_EQ(run.State.DupSizeTotal, 1000) << "deleting a-link or c-link frees nothing";
    EXPECT_EQ(run.State.DupFiles[0].Links, 2u);
    EXPECT_EQ(run.State.DupFiles[0].Inode, run.State.DupFiles[1].Inode);
    EXPECT_EQ(run.State.DupFiles[2].Links, 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderChainModes,
                         ::testing::Values(TCompareMode::cmCRC32, TCompareMode::cmByteByByte),
                         [](const auto& instance) {
                             return std::string(instance.param == TCompareMode::cmCRC32 ? "Crc32" : "Bytes");
                         });

// Far more levels than descriptors, on a small stack: every file is found and compared. (The
// 20,000-level case is in bench/: removing that many folders takes a minute on a slow disk.)
TEST(DeepTree, MoreLevelsThanDescriptorsOnASmallStack) {
    TempTree tree;
    const QByteArray same = "deep";
    const FolderChain chain(tree.path(), "d", 1500, {{0, same}, {749, same}, {1499, same}});
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    const test::TDescriptorLimitGuard tight(std::min<rlim_t>(now.rlim_cur, 64));
    ASSERT_TRUE(tight.Set());
    struct Job {
        TempTree* Tree;
        ContentRun Run;
    } job{&tree, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 << 10);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            Search(j->Run, ContentOptions({j->Tree->path()}, TCompareMode::cmCRC32, 2), j->Tree->root());
            return nullptr;
        },
        &job);
    if (started == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(started, 0);
    EXPECT_EQ(job.Run.Outcome.Statistics.FilesScanned, 3);
    ASSERT_EQ(job.Run.Groups.size(), 1u);
    EXPECT_EQ(job.Run.Groups[0].Files.size(), 3);
    EXPECT_EQ(job.Run.Outcome.FoldersNotRead, 0);
    for (const TScanError& e : job.Run.State.Errors.List())
        ADD_FAILURE() << e.Reason.toStdString() << " " << e.Path.size();
    EXPECT_EQ(job.Run.Outcome.FilesNotRead, 0);
}

} // namespace
} // namespace kestrix::test
