#include "core/platform/realpaths.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using platform::RealPathOf;
using platform::ResolveSearchRoots;

// t/var/home/u/pics is the real folder; t/home links to t/var/home, t/u-pics to the pictures.
class RealPathsTest : public ::testing::Test {
protected:
    TempTree tree;
    void SetUp() override {
        tree.mkdir(u"var/home/u/pics"_s);
        tree.symlink(tree.path(u"var/home"_s), u"home"_s);
        tree.symlink(tree.path(u"var/home/u/pics"_s), u"u-pics"_s);
    }
};

TEST_F(RealPathsTest, TargetsResolveEveryLinkAndKeepTheMissingTail) {
    const struct {
        QString Written;
        QString Real;
    } cases[] = {
        {tree.path(u"home/u/pics"_s), tree.path(u"var/home/u/pics"_s)},
        {tree.path(u"u-pics"_s), tree.path(u"var/home/u/pics"_s)},
        {tree.path(u"home/u/new/deeper"_s), tree.path(u"var/home/u/new/deeper"_s)},
        {tree.path(u"home/u/../u/pics/"_s), tree.path(u"var/home/u/pics"_s)},
        {u"/"_s, u"/"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealPathOf(c.Written), c.Real) << c.Written.toStdString();
}

// The folders above a root are resolved, the root's own name never (the walk passes a link
// over); a second path to one folder stays as written for the walk to name.
TEST_F(RealPathsTest, SearchRootsResolveTheFoldersAboveThem) {
    QStringList roots = {tree.path(u"home/u/pics/"_s), tree.path(u"u-pics"_s),
                         tree.path(u"var/home/u/pics"_s)};
    QStringList excluded = {tree.path(u"home/u/pics/old"_s), tree.path(u"home/u/pics"_s)};
    ResolveSearchRoots(roots, excluded, false);
    EXPECT_EQ(roots, (QStringList{tree.path(u"var/home/u/pics"_s), tree.path(u"u-pics"_s),
                                  tree.path(u"var/home/u/pics"_s)}))
        << "the same text twice is one root, as the walk takes it";
    EXPECT_EQ(excluded, (QStringList{tree.path(u"var/home/u/pics/old"_s), tree.path(u"var/home/u/pics"_s)}))
        << "an excluded folder may name a root's folder";

    QStringList masters = {tree.path(u"home/u/pics"_s)};
    QStringList range = {tree.path(u"var/home/u/pics"_s), tree.path(u"home/nobody"_s)};
    ResolveSearchRoots(masters, range, true);
    EXPECT_EQ(masters, QStringList{tree.path(u"var/home/u/pics"_s)});
    EXPECT_EQ(range, (QStringList{tree.path(u"var/home/u/pics"_s), tree.path(u"var/home/nobody"_s)}));
}

} // namespace
} // namespace kestrix::test
