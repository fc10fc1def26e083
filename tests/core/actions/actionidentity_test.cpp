// What a plan acts on: one file is one member however many paths reach it, and "unchanged since
// the search" means the nanosecond modification time the walk saw.

#include "core/actions/actionplan.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/compare/contentfixture.h"
#include "core/platform/filenames.h"
#include "core/results/resultselection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using namespace actions;

constexpr std::int64_t Ns = 1'000'000'000;

void SetMTime(const QString& path, std::int64_t ns) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ns / Ns), static_cast<long>(ns % Ns)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(path).constData(), times, 0), 0) << std::strerror(errno);
}

std::size_t IndexOf(const ScanState& state, const QString& name) {
    const auto it = std::find_if(state.DupFiles.begin(), state.DupFiles.end(),
                                 [&](const TFileInfoType& f) { return f.Name == name; });
    EXPECT_NE(it, state.DupFiles.end()) << name.toStdString();
    return static_cast<std::size_t>(it - state.DupFiles.begin());
}

void SelectOnly(ScanState& state, const QStringList& names) {
    for (TFileInfoType& f : state.DupFiles)
        f.Selected = names.contains(f.Name);
}

TItemOutcome DeletePermanently(const TActionItem& item) {
    TItemSettings settings;
    settings.ToTrash = false;
    TItemExecutor executor(settings, nullptr, u"t"_s);
    return executor.Run(item);
}

// A single file bind-mounted onto a second path (as containers get /etc/hosts): same device and
// inode, one link. It is one member: alone it is no group, beside a real copy it is one of two.
TEST(OneFileOneMember, ABindMountedFileIsOneMemberAndNeverPlanned) {
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString dir = mount.path();
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(dir + u'/' + name);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    for (const auto& [name, content] :
         {std::pair{u"orig"_s, QByteArray("the data shown at two paths")}, std::pair{u"view"_s, QByteArray()},
          std::pair{u"solo"_s, QByteArray("one file, no copy anywhere")},
          std::pair{u"solo-view"_s, QByteArray()},
          std::pair{u"copy"_s, QByteArray("the data shown at two paths")}})
        ASSERT_TRUE(write(name, content)) << name.toStdString();
    struct TBind {
        QByteArray Target;
        ~TBind() {
            if (!Target.isEmpty())
                ::umount2(Target.constData(), MNT_DETACH);
        }
    } view, soloView;
    const auto bind = [&](const QString& from, const QString& onto, TBind& b) {
        const QByteArray source = EncodeFileName(dir + u'/' + from);
        const QByteArray target = EncodeFileName(dir + u'/' + onto);
        if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        b.Target = target;
        return true;
    };
    if (!bind(u"orig"_s, u"view"_s, view) || !bind(u"solo"_s, u"solo-view"_s, soloView))
        GTEST_SKIP() << "bind mount not permitted: " << std::strerror(errno);
    struct stat viewSt {
    }, origSt{};
    ASSERT_EQ(::lstat(EncodeFileName(dir + u"/view"_s).constData(), &viewSt), 0);
    ASSERT_EQ(::lstat(EncodeFileName(dir + u"/orig"_s).constData(), &origSt), 0);
    ASSERT_EQ(viewSt.st_ino, origSt.st_ino);
    ASSERT_EQ(viewSt.st_nlink, 1u);

    ContentRun run;
    Search(run, ContentOptions({dir}, TCompareMode::cmByteByByte), dir + u'/');
    ASSERT_EQ(run.Groups.size(), 1u) << "a file reached by two paths is not its own duplicate";
    const QStringList& members = run.Groups[0].Files;
    ASSERT_EQ(members.size(), 2) << members.join(u' ').toStdString();
    EXPECT_TRUE(members.contains(u"copy"_s));
    EXPECT_EQ(run.State.DupSizeTotal, 27);

    // Keep the real copy, act on the other member: the plan never sees the second path.
    ScanState& state = run.State;
    SelectOnly(state, {members[0] == u"copy" ? members[1] : members[0]});
    const TActionPlan plan = PlanAction(state, TCompareMode::cmByteByByte, TActionKind::Delete, {});
    ASSERT_EQ(plan.Items.size(), 1u);
    for (const TKeptCopy& kept : plan.Items[0].Item.KeptCopies)
        EXPECT_NE(kept.Stamp.Ino, plan.Items[0].Item.Expected->Ino) << "a file is never its own kept copy";
    EXPECT_EQ(ReadAll(dir + u"/copy"_s), "the data shown at two paths");
}

// A file of another file system bound onto a name here (a container's /etc/hosts): its name is a
// mount point that no delete, trash or move can take away. Such an item fails with its reason
// and every file stays; a copy beside it may still go, the bound file being its kept copy.
TEST(OneFileOneMember, AFileBoundFromAnotherFileSystemStaysAndSaysWhy) {
    TScratchMount here, there;
    if (!here.Ok() || !there.Ok())
        GTEST_SKIP() << here.SkipReason().toStdString() << there.SkipReason().toStdString();
    const QByteArray content("shown here, stored there");
    const auto write = [&](const QString& path, const QByteArray& data) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    ASSERT_TRUE(write(there.path(u"orig"_s), content));
    ASSERT_TRUE(write(here.path(u"view"_s), {}));
    ASSERT_TRUE(write(here.path(u"copy"_s), content));
    const QByteArray view = EncodeFileName(here.path(u"view"_s));
    if (::mount(EncodeFileName(there.path(u"orig"_s)).constData(), view.constData(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "bind mount not permitted: " << std::strerror(errno);
    struct TUnbind {
        QByteArray Target;
        ~TUnbind() { ::umount2(Target.constData(), MNT_DETACH); }
    } unbind{view};

    ContentRun run;
    Search(run, ContentOptions({here.path()}, TCompareMode::cmByteByByte), here.path() + u'/');
    ASSERT_EQ(run.Groups.size(), 1u);
    ASSERT_EQ(run.Groups[0].Files.size(), 2);
    ScanState& state = run.State;

    struct TCase {
        const char* Name;
        TActionKind Kind;
        bool ToTrash;
    };
    for (const TCase c :
         {TCase{"delete", TActionKind::Delete, false}, TCase{"trash", TActionKind::Trash, true},
          TCase{"move", TActionKind::Move, false}}) {
        SCOPED_TRACE(c.Name);
        SelectOnly(state, {u"view"_s});
        const TActionPlan plan = PlanAction(state, TCompareMode::cmByteByByte, c.Kind, here.path(u"moved"_s));
        ASSERT_EQ(plan.Items.size(), 1u);
        TItemSettings settings;
        settings.ToTrash = c.ToTrash;
        settings.Trash = {EncodeFileName(here.path(u"Trash"_s)), ::getuid()};
        TItemExecutor executor(settings, nullptr, u"t"_s);
        const TItemOutcome outcome = executor.Run(plan.Items[0].Item);
        EXPECT_FALSE(outcome.Succeeded());
        EXPECT_FALSE(outcome.Reason.isEmpty());
        EXPECT_TRUE(outcome.Reason.contains(u"mount"_s)) << outcome.Reason.toStdString();
        EXPECT_EQ(ReadAll(here.path(u"view"_s)), content);
        EXPECT_EQ(ReadAll(there.path(u"orig"_s)), content);
        EXPECT_EQ(ReadAll(here.path(u"copy"_s)), content);
        EXPECT_TRUE(IsGone(here.path(u"moved/view"_s)));
    }

    // Searched with the file system it comes from, its two names are one file, not two copies.
    ContentRun both;
    Search(both, ContentOptions({here.path(), there.path()}, TCompareMode::cmByteByByte), {});
    ASSERT_EQ(both.Groups.size(), 1u);
    EXPECT_EQ(both.Groups[0].Files.size(), 2) << both.Groups[0].Files.join(u' ').toStdString();
    EXPECT_EQ(both.State.DupSizeTotal, content.size());

    SelectOnly(state, {u"copy"_s});
    const TActionPlan plan = PlanAction(state, TCompareMode::cmByteByByte, TActionKind::Delete, {});
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_TRUE(DeletePermanently(plan.Items[0].Item).Succeeded());
    EXPECT_TRUE(IsGone(here.path(u"copy"_s)));
    EXPECT_EQ(ReadAll(here.path(u"view"_s)), content);
}

// Names of one file: the space counts once, a name is never the kept copy of another name of the
// same file, and a name whose file stays under another, unselected name is left alone.
TEST(OneFileOneMember, HardLinkedNamesCountOnceAndNeverKeepEachOther) {
    TempTree tree;
    tree.writeSized(u"a"_s, 1000, 'a');
    tree.hardlink(u"a"_s, u"a-link"_s);
    tree.writeSized(u"b"_s, 1000, 'a');
    ContentRun run;
    Search(run, ContentOptions({tree.path()}, TCompareMode::cmCRC32), tree.root());
    ASSERT_EQ(run.Groups.size(), 1u);
    ScanState& state = run.State;

    SelectOnly(state, {u"a"_s, u"a-link"_s});
    const TSelectionTotals both = CountSelected(state);
    EXPECT_EQ(both.Count, 2);
    EXPECT_EQ(both.Size, 1000) << "deleting both names frees one file";
    TActionPlan plan = PlanAction(state, TCompareMode::cmCRC32, TActionKind::Trash, {});
    EXPECT_EQ(plan.Bytes, 1000);
    ASSERT_EQ(plan.Items.size(), 2u);
    for (const TPlannedItem& p : plan.Items) {
        ASSERT_EQ(p.Item.KeptCopies.size(), 1u) << p.Item.Source.toStdString();
        EXPECT_EQ(p.Item.KeptCopies[0].Path, tree.path(u"b"_s));
    }
    EXPECT_TRUE(plan.SameFileKept.empty());

    SelectOnly(state, {u"a-link"_s, u"b"_s});
    EXPECT_EQ(CountSelected(state).Size, 2000);
    for (const TActionKind kind : {TActionKind::Delete, TActionKind::Trash, TActionKind::Move}) {
        plan = PlanAction(state, TCompareMode::cmCRC32, kind, tree.path(u"target"_s));
        ASSERT_EQ(plan.Items.size(), 1u);
        EXPECT_EQ(plan.Items[0].Item.Source, tree.path(u"b"_s));
        EXPECT_EQ(plan.SameFileKept, std::vector<std::size_t>{IndexOf(state, u"a-link"_s)})
            << "a kept name of the same file is no reason to remove this one";
        EXPECT_EQ(plan.GroupsLosingEveryCopy, 0);
    }
    // A rename removes no name: it goes ahead.
    EXPECT_EQ(PlanAction(state, TCompareMode::cmCRC32, TActionKind::RenamePrefix, u"x-"_s).Items.size(), 2u);
    const TActionPlan single =
        PlanSingleFile(state, TCompareMode::cmCRC32, TActionKind::Delete, IndexOf(state, u"a-link"_s));
    EXPECT_TRUE(single.Items.empty());
    EXPECT_EQ(single.SameFileKept.size(), 1u);
}

// Same size, same second, other nanoseconds: the file was changed and its time put back to the
// second. The search saw the nanoseconds, so the action refuses it.
TEST(UnchangedSinceSearch, TimeRestoredToTheSameSecondIsAChange) {
    TempTree tree;
    const QString kept = tree.write(u"kept"_s, "content A");
    const QString acted = tree.write(u"acted"_s, "content A");
    const std::int64_t second = 1'600'000'000; // even: one DOS time covers the whole second
    SetMTime(kept, second * Ns);
    SetMTime(acted, second * Ns + 100'000'000);
    ContentRun run;
    Search(run, ContentOptions({tree.path()}, TCompareMode::cmByteByByte), tree.root());
    ASSERT_EQ(run.Groups.size(), 1u);
    SelectOnly(run.State, {u"acted"_s});
    const TActionPlan plan = PlanAction(run.State, TCompareMode::cmByteByByte, TActionKind::Delete, {});
    ASSERT_EQ(plan.Items.size(), 1u);
    const TFileInfoType& record = run.State.DupFiles[plan.Items[0].DupIndex];
    EXPECT_EQ(record.MTimeNs, second * Ns + 100'000'000);
    EXPECT_FALSE(plan.Items[0].Item.Expected->DosTimeOnly);

    tree.write(u"acted"_s, "content B");
    SetMTime(acted, second * Ns + 900'000'000);
    EXPECT_EQ(DeletePermanently(plan.Items[0].Item).Error, ErrChangedSinceSearch);
    EXPECT_EQ(ReadAll(acted), "content B");

    // Put back exactly as seen, the file is the one that was checked.
    tree.write(u"acted"_s, "content A");
    SetMTime(acted, second * Ns + 100'000'000);
    EXPECT_TRUE(DeletePermanently(plan.Items[0].Item).Succeeded());
    EXPECT_TRUE(IsGone(acted));
    EXPECT_EQ(ReadAll(kept), "content A");
}

// A record that holds no more than a DOS time (not stated by a walk) is compared by that alone.
TEST(UnchangedSinceSearch, ARecordWithoutNanosecondsFallsBackToTheDosTime) {
    ScanState state;
    TFileInfoType file;
    file.Time = 0x5121'6000;
    file.Size = 9;
    EXPECT_TRUE(ExpectedStamp(state, file).DosTimeOnly);
    EXPECT_EQ(ExpectedStamp(state, file).DosTime, 0x5121'6000);
    file.MTimeNs = 0; // the epoch itself is a time
    EXPECT_FALSE(ExpectedStamp(state, file).DosTimeOnly);
}

} // namespace
} // namespace kestrix::test
