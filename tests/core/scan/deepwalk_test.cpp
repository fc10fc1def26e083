#include "support/folderchain.h"
#include "walkfixture.h"

#include <gtest/gtest.h>
#include <map>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Folders nested past PATH_MAX, a file every tenth level and at the deepest, and a side chain
// with no file: every file is found under its whole path, while the path table holds each level's
// name once (whole paths would cost the square of the depth) and nothing for the side chain.
// (20,000 levels under `ulimit -n 256` are in bench/identity_bench.py: removing that many folders
// takes a minute on a slow disk.)
TEST(DeepWalk, EveryFileFoundWithEachFolderNameHeldOnce) {
    constexpr int Levels = 2100;
    TempTree tree;
    std::map<int, QByteArray> files;
    for (int level = 0; level < Levels; level += 10)
        files[level] = "x";
    files[Levels - 1] = "x";
    const FolderChain chain(tree.path(), "d", Levels, files);
    const FolderChain side(tree.path(), "e", 50, {});

    ScanState state;
    TScanObserver quiet;
    const TSpecialFolders special = NoSpecialFolders();
    TSearchContext context{nullptr, quiet, special, {}, nullptr};
    BeginSearch(state);
    state.ReserveForWalk();
    WalkSearchFolders(state, WalkOptions({tree.path()}), context);

    QStringList expected;
    QString folder = tree.root();
    for (int level = 0; level < Levels; ++level) {
        folder += u"d/"_s;
        if (files.count(level) != 0)
            expected << folder + u"file"_s;
    }
    ASSERT_GT(expected.back().size(), 4096);
    QStringList found;
    for (const TFileInfoType& f : state.FoundFiles)
        found << state.FullPath(f);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected) << "paths differ";
    EXPECT_EQ(state.PathTable.size(), files.size());
    EXPECT_EQ(state.PathTable.StoredChars(), tree.root().size() + 2 * Levels);
    EXPECT_EQ(state.PathTable.NodeCount(), static_cast<std::size_t>(Levels) + 1);
    EndSearch(state, nullptr);
}

} // namespace
} // namespace kestrix::test
