/*
 * Checks the pure naming and destination rules of the actions, then builds a small search result
 * on disk and checks what PlanAction makes of it and how TItemExecutor guards each planned item.
 * The plan test writes real files through TempTree with a fixed modification time and records
 * their DOS times in ScanState as a search would. It then runs the executor on the items, so the
 * files on disk and the recorded stamps must agree until the test touches b2 on purpose.
 */
#include "core/actions/actionplan.h"
#include "core/actions/actionrules.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/platform/dostime.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using namespace actions;

// The affix goes before the last dot, or at the end when there is none. A name whose only dot is
// its first, like .profile, takes the affix at the end, and archive.tar.gz splits only at its last
// dot.
TEST(ActionRules, RenamedNames) {
    struct Case {
        const char16_t* name;
        bool prefix;
        const char16_t* expected;
    };
    for (const Case& c :
         {Case{u"photo.jpg", false, u"photo_Dup_.jpg"},
          Case{u"archive.tar.gz", false, u"archive.tar_Dup_.gz"}, Case{u"README", false, u"README_Dup_"},
          Case{u".profile", false, u".profile_Dup_"}, Case{u".hidden.txt", false, u".hidden_Dup_.txt"},
          Case{u"photo.jpg", true, u"_Dup_photo.jpg"}})
        EXPECT_EQ(RenamedName(QString::fromUtf16(c.name), u"_Dup_"_s, c.prefix),
                  QString::fromUtf16(c.expected));
}

TEST(ActionRules, AffixChecks) {
    EXPECT_EQ(CheckAffix(u""_s), TAffixProblem::Empty);
    // Each of these characters alone makes the affix unusable in a file name; the streamed text
    // names the failing case.
    for (const QString& bad :
         {u"a:b"_s, u"a/b"_s, u"a\\b"_s, u"*"_s, u"?"_s, u"\""_s, u"<"_s, u">"_s, u"|"_s})
        EXPECT_EQ(CheckAffix(bad), TAffixProblem::InvalidCharacters) << bad.toStdString();
    EXPECT_EQ(CheckAffix(u"_Duplicate_"_s), TAffixProblem::None);
}

TEST(ActionRules, MoveDestinations) {
    struct Case {
        const char16_t *target, *folder;
        bool preserve;
        const char16_t* expected;
    };
    // With preserve set, the scanned folder is appended below the target and its trailing slash
    // dropped: /backup plus /photos/2009/ gives /backup/photos/2009. A root folder adds nothing,
    // and a root target yields the folder itself.
    for (const Case& c : {Case{u"/backup", u"/photos/2009/", true, u"/backup/photos/2009"},
                          Case{u"/backup/", u"/photos/2009/", true, u"/backup/photos/2009"},
                          Case{u"/backup", u"/photos/2009/", false, u"/backup"},
                          Case{u"/backup", u"/", true, u"/backup"}, Case{u"/", u"/a/b/", true, u"/a/b"}})
        EXPECT_EQ(
            MoveDestinationFolder(QString::fromUtf16(c.target), QString::fromUtf16(c.folder), c.preserve),
            QString::fromUtf16(c.expected));
    // The default target is the base folder plus KSX and the date as day, month and four-digit
    // year: 11 December 2024 gives KSX11122024, eleven characters, which right(11) isolates.
    const QString first = DefaultMoveTarget(u"/home/u/Documents"_s, QDate(2024, 12, 11));
    EXPECT_EQ(first, u"/home/u/Documents/KSX11122024"_s);
    EXPECT_EQ(first.right(11), u"KSX11122024"_s);
}

// A result as the search leaves it: two groups, the plan carries the kept copies and counts the
// groups that would lose every copy.
TEST(ActionPlan, KeptCopiesStampsAndTheWholeGroupGuard) {
    TempTree tree;
    ScanState state;
    state.PathTable = {tree.root()};
    // The DOS time is taken from the file as written, so the executor's stamp check passes until
    // the file is written again.
    auto add = [&](const QString& name, const QByteArray& content, int group, bool selected) {
        const QString path = tree.write(name, content, 1500000000);
        TFileInfoType file;
        file.Name = name;
        file.Size = content.size();
        file.Time = UnixTimeToDosDateTime(QFileInfo(path).lastModified().toSecsSinceEpoch());
        file.DuplicateNum = group;
        file.Selected = selected;
        state.DupFiles.push_back(file);
    };
    add(u"a1"_s, "aaaa", 1, false);
    add(u"a2"_s, "aaaa", 1, true);
    add(u"b1"_s, "bb", 2, true);
    add(u"b2"_s, "bb", 2, true);

    // Only the three selected files become items. Group 2 has both copies selected, so it is the
    // one group counted as losing every copy, and the bytes are 4 + 2 + 2 = 8.
    const TActionPlan plan = PlanAction(state, TCompareMode::cmByteByByte, TActionKind::Delete, {});
    ASSERT_EQ(plan.Items.size(), 3u);
    EXPECT_EQ(plan.GroupsLosingEveryCopy, 1);
    EXPECT_EQ(plan.Bytes, 8);
    ASSERT_EQ(plan.Items[0].Item.KeptCopies.size(), 1u);
    // a2's kept copy is a1, the unselected member of its group.
    EXPECT_EQ(plan.Items[0].Item.KeptCopies[0].Path, tree.path(u"a1"_s));
    // b1 gets no kept copy because its only partner, b2, is selected too.
    EXPECT_TRUE(plan.Items[1].Item.KeptCopies.empty());
    // Comparing by file name leaves b1 without a kept copy as well.
    EXPECT_TRUE(PlanAction(state, TCompareMode::cmFileName, TActionKind::Delete, {})
                    .Items[1]
                    .Item.KeptCopies.empty());

    TItemSettings settings;
    settings.ToTrash = false;
    TItemExecutor executor(settings, nullptr, u"t"_s);
    EXPECT_TRUE(executor.Run(plan.Items[0].Item).Succeeded());
    // b1 has no kept copy, so it fails with ErrNoUnchangedCopy and stays on disk.
    EXPECT_EQ(executor.Run(plan.Items[1].Item).Error, ErrNoUnchangedCopy);
    tree.write(u"b2"_s, "bb", 1600000000); // touched after the search: the DOS time differs
    TActionItem b2 = plan.Items[2].Item;
    // Clearing NeedsKeptCopy isolates the stamp check: b2's new time no longer matches the DOS
    // time recorded before.
    b2.NeedsKeptCopy = false;
    EXPECT_EQ(executor.Run(b2).Error, ErrChangedSinceSearch);
    EXPECT_EQ(ReadAll(tree.path(u"a1"_s)), "aaaa");
    EXPECT_EQ(ReadAll(tree.path(u"b1"_s)), "bb");
    EXPECT_EQ(ReadAll(tree.path(u"b2"_s)), "bb");
}

} // namespace
} // namespace kestrix::test
