#include "core/search/searchdriver.h"
#include "support/tempdir.h"
#include "walkfixture.h"

#include <gtest/gtest.h>

// Folders named for a search that the search passes over as a whole: the outcome names each with
// its reason, so that an empty result is never left unexplained.

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct PassedOverRun {
    ScanState State;
    TSearchOutcome Outcome;
};

void Search(PassedOverRun& run, const TSearchOptions& options, const TSpecialFolders& special) {
    TScanObserver quiet;
    TSizeLimits limits;
    ReadSizeLimits(options, limits);
    BeginSearch(run.State);
    TSearchContext context{nullptr, quiet, special, {}};
    run.Outcome = RunSearch(run.State, options, limits, context);
    EndSearch(run.State, nullptr);
}

class PassedOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* dir : {u"sys", u"tmp", u"trash", u"excluded", u"plain"})
            tree.write(QString::fromUtf16(dir) + u"/f.txt"_s, "same");
        tree.symlink(tree.path(u"plain"_s), u"link"_s);
        special.SystemFolders = {tree.root() + u"sys/"_s};
        special.TempFolders = {tree.root() + u"tmp/"_s};
        special.TrashFolders = {tree.root() + u"trash/"_s};
    }
    QString R(const QString& dir) const { return tree.root() + dir + u'/'; }

    TempTree tree;
    TSpecialFolders special = NoSpecialFolders();
    PassedOverRun run;
};

TEST_F(PassedOverTest, EveryRootThatIsNotSearchedIsNamedOnceWithTheRuleBehindIt) {
    TSearchOptions o = WalkOptions({tree.path(u"tmp"_s), tree.path(u"sys"_s), tree.path(u"plain"_s),
                                    tree.path(u"tmp"_s), tree.path(u"trash"_s), tree.path(u"excluded"_s),
                                    tree.path(u"link"_s), tree.path(u"missing"_s)});
    o.ExcludeDirectories = {tree.path(u"excluded"_s)};
    Search(run, o, special);

    const std::vector<TPassedOverRoot> expected{
        {R(u"tmp"_s), u"Temporary Folder"_s, TPassedOverRule::TempFolders},
        {R(u"sys"_s), u"System Folder"_s, TPassedOverRule::SystemFolders},
        {R(u"trash"_s), u"Recycle Bin"_s, TPassedOverRule::RecycleBin},
        {R(u"excluded"_s), u"Excluded Folder"_s, TPassedOverRule::ExcludeList},
        {R(u"link"_s), u"Symbolic Link"_s, TPassedOverRule::SymbolicLink},
    };
    EXPECT_EQ(run.Outcome.PassedOver, expected);
    EXPECT_EQ(run.Outcome.Summary.PictureIndex, SummaryPassedOverPicture); // plain/ alone: nothing found
    EXPECT_TRUE(run.Outcome.Summary.Body.contains(
        u"<b>%1</b> \u2013 a temporary folder; the option &quot;Skip Temporary Files&quot; leaves it out"_s
            .arg(R(u"tmp"_s))));
    EXPECT_EQ(
        PassedOverStatus(run.Outcome.PassedOver),
        u"Not searched: \u201C%1\u201D (a temporary folder; the option \"Skip Temporary Files\" leaves it "
        u"out) and 4 more"_s.arg(R(u"tmp"_s)));

    // The options that name a rule change the result; nothing is left to explain but the link and
    // the exclusion the user asked for.
    PassedOverRun relaxed;
    o.SkipSysFolders = o.SkipTempFiles = o.AvoidRecycleBin = false;
    Search(relaxed, o, special);
    ASSERT_EQ(relaxed.Outcome.PassedOver.size(), 2u);
    EXPECT_EQ(relaxed.Outcome.PassedOver[0].Rule, TPassedOverRule::ExcludeList);
    EXPECT_EQ(relaxed.Outcome.PassedOver[1].Rule, TPassedOverRule::SymbolicLink);
    EXPECT_EQ(relaxed.Outcome.Statistics.Groups, 1);
    EXPECT_EQ(relaxed.Outcome.Statistics.Duplicates, 3); // plain, sys, tmp, trash: one group of four
    EXPECT_GT(relaxed.Outcome.Summary.PictureIndex, 0);
}

TEST_F(PassedOverTest, MasterSelectModeNamesTheSearchRangeFoldersToo) {
    TSearchOptions o = WalkOptions({tree.path(u"plain"_s)});
    o.SourceTarget = true;
    o.ExcludeDirectories = {tree.path(u"tmp"_s)};
    Search(run, o, special);
    const std::vector<TPassedOverRoot> expected{
        {R(u"tmp"_s), u"Temporary Folder"_s, TPassedOverRule::TempFolders}};
    EXPECT_EQ(run.Outcome.PassedOver, expected);
}

TEST_F(PassedOverTest, ASearchThatWalksEveryRootSaysNothingMore) {
    Search(run, WalkOptions({tree.path(u"plain"_s), tree.path(u"sys"_s)}), NoSpecialFolders());
    EXPECT_TRUE(run.Outcome.PassedOver.empty());
    EXPECT_EQ(run.Outcome.Summary.PictureIndex, SummaryPictureIndex(1, 1, SummaryPictureCount));
    EXPECT_FALSE(run.Outcome.Summary.Body.contains(u"Not searched"_s));
    EXPECT_TRUE(PassedOverStatus(run.Outcome.PassedOver).isEmpty());
}

} // namespace
} // namespace kestrix::test
