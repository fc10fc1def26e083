#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/linkrules.h"
#include "core/actions/pausehook.h"
#include "core/actions/undo.h"
#include "core/platform/copymetadata.h"
#include "core/platform/sharedata.h"
#include "core/platform/uniquefd.h"
#include "support/loopfs.h"
#include "support/tempdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TItemOutcome;
using actions::TOperation;

struct TMeta {
    std::uint64_t ino;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    struct timespec mtime;
    QByteArray note;
    bool operator==(const TMeta& o) const {
        return ino == o.ino && uid == o.uid && gid == o.gid && mode == o.mode &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && note == o.note;
    }
};

std::ostream& operator<<(std::ostream& out, const TMeta& m) {
    return out << "ino " << m.ino << ' ' << m.uid << ':' << m.gid << ' ' << std::oct << m.mode << std::dec
               << ' ' << m.mtime.tv_sec << '.' << m.mtime.tv_nsec << " note=" << m.note.toStdString();
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        ADD_FAILURE() << "cannot stat " << path.toStdString() << ": " << std::strerror(errno);
    return st;
}

TMeta MetaOf(const QString& path) {
    const struct stat st = StatOf(path);
    char note[64] = {};
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), "user.note", note, sizeof note);
    return {st.st_ino,  st.st_uid,
            st.st_gid,  st.st_mode & 07777,
            st.st_mtim, n > 0 ? QByteArray(note, static_cast<qsizetype>(n)) : QByteArray()};
}

// A file with the given bytes, owner, mode, attribute and time (to the nanosecond), on disk.
QString MakeFile(const QString& path, const QByteArray& data, uid_t uid = 0, mode_t mode = 0644,
                 const QByteArray& note = {}, std::int64_t mtimeNs = 1500000000123456789LL) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush() ||
        ::fsync(f.handle()) != 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.close();
    const QByteArray p = QFile::encodeName(path);
    const struct timespec times[2] = {{1400000000, 0}, {mtimeNs / 1000000000, mtimeNs % 1000000000}};
    if (::chown(p.constData(), uid, uid) != 0 || ::chmod(p.constData(), mode) != 0 ||
        (!note.isEmpty() && ::lsetxattr(p.constData(), "user.note", note.constData(), note.size(), 0) != 0) ||
        ::utimensat(AT_FDCWD, p.constData(), times, 0) != 0)
        ADD_FAILURE() << "cannot prepare " << path.toStdString() << ": " << std::strerror(errno);
    return path;
}

QByteArray RandomBytes(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : data)
        c = static_cast<char>(generator.generate() & 0xff);
    return data;
}

actions::TActionItem ShareItem(TOperation op, const QString& source, const QString& kept) {
    actions::TActionItem item = SeenItem(op, source);
    item.NeedsKeptCopy = true;
    item.KeptCopies.push_back({kept, StampOf(kept)});
    return item;
}

// Free bytes of the file system once what was freed is written (btrfs frees extents at the
// commit).
std::int64_t FreeBytes(const QString& path) {
    const TUniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs vfs {};
    if (!fd.valid() || ::syncfs(fd.get()) != 0 || ::fstatvfs(fd.get(), &vfs) != 0)
        ADD_FAILURE() << "cannot read the free space of " << path.toStdString();
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t Unshared(const QString& path) {
    const TUniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return platform::UnsharedBytes(fd.get());
}

struct TFsKind {
    const char* name;
    QStringList mkfs;
    qint64 bytes;
};

// The file systems that share extents: btrfs, and xfs with reflink (its smallest is 300 MB; the
// image is sparse).
const TFsKind Btrfs{"btrfs", {u"mkfs.btrfs"_s, u"-q"_s, u"-f"_s}, 256LL << 20};
const TFsKind Xfs{"xfs", {u"mkfs.xfs"_s, u"-q"_s, u"-f"_s, u"-m"_s, u"reflink=1"_s}, 320LL << 20};
const TFsKind Ext4{"ext4", {u"mkfs.ext4"_s, u"-q"_s, u"-F"_s}, 64LL << 20};

class CloneOnLoopFs : public ::testing::TestWithParam<TFsKind> {};

// A group of three: two clones of the kept copy give back their space; every file reads the same
// bytes and keeps its inode, owner, mode, times and attributes. Undo has nothing to restore.
TEST_P(CloneOnLoopFs, ReclaimsTheSpaceAndChangesNothingAReaderSees) {
    const TempTree tree;
    const TLoopFs fs(tree.path(), GetParam().mkfs, GetParam().bytes);
    if (!fs.Mounted())
        GTEST_SKIP() << "no loop-mounted " << GetParam().name << ": " << fs.SkipReason().toStdString();
    const QByteArray data = RandomBytes(4 << 20);
    const QString kept = MakeFile(fs.Path(u"kept.bin"_s), data);
    const QString first = MakeFile(fs.Path(u"first.bin"_s), data, 1234, 0600, "mine", 1600000000000000007LL);
    const QString second = MakeFile(fs.Path(u"second.bin"_s), data);
    const TMeta keptBefore = MetaOf(kept), firstBefore = MetaOf(first), secondBefore = MetaOf(second);
    const std::int64_t freeBefore = FreeBytes(fs.Path());
    {
        actions::TShareProbe probe(false);
        const actions::TShareCheck check = probe.Check(ShareItem(TOperation::opCloneItem, first, kept));
        EXPECT_TRUE(check.Can) << check.Reason.toStdString();
    }

    const QString journalPath = tree.path(u"actions.jsonl"_s);
    actions::TActionJournal journal(journalPath);
    actions::TItemExecutor executor({}, &journal, actions::NewActionId());
    for (const QString& path : {first, second}) {
        const TItemOutcome outcome = executor.Run(ShareItem(TOperation::opCloneItem, path, kept));
        ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
        EXPECT_EQ(outcome.Reclaimed, data.size()) << path.toStdString();
        EXPECT_EQ(Unshared(path), 0);
    }
    EXPECT_GE(FreeBytes(fs.Path()) - freeBefore, 2 * data.size() - (1 << 20)); // as df sees it
    for (const QString& path : {kept, first, second})
        EXPECT_EQ(ReadAll(path), data) << path.toStdString();
    EXPECT_EQ(MetaOf(kept), keptBefore);
    EXPECT_EQ(MetaOf(first), firstBefore);
    EXPECT_EQ(MetaOf(second), secondBefore);
    {
        // A new plan does not offer them again: nothing would come back.
        actions::TShareProbe probe(false);
        const actions::TShareCheck check = probe.Check(ShareItem(TOperation::opCloneItem, first, kept));
        EXPECT_FALSE(check.Can);
        EXPECT_EQ(check.Reason, actions::AlreadySharedText());
    }

    const actions::TUndoReport undo = actions::UndoLastAction(journalPath);
    ASSERT_EQ(undo.Items.size(), 2u);
    for (const actions::TUndoItem& item : undo.Items)
        EXPECT_TRUE(item.Restored && item.NothingToRestore) << item.Reason.toStdString();
    EXPECT_EQ(ReadAll(first), data);
}

// The last byte changed after the search, with its time put back so that no stamp shows it: the
// kernel compares the bytes and refuses; the file keeps its own bytes and data.
TEST_P(CloneOnLoopFs, TheKernelRefusesBytesThatDifferInTheLastByte) {
    const TempTree tree;
    const TLoopFs fs(tree.path(), GetParam().mkfs, GetParam().bytes);
    if (!fs.Mounted())
        GTEST_SKIP() << "no loop-mounted " << GetParam().name << ": " << fs.SkipReason().toStdString();
    const QByteArray data = RandomBytes(1 << 20);
    const QString kept = MakeFile(fs.Path(u"kept.bin"_s), data);
    const QString other = MakeFile(fs.Path(u"other.bin"_s), data);
    const actions::TActionItem item = ShareItem(TOperation::opCloneItem, other, kept);
    QByteArray changed = data;
    changed.back() = static_cast<char>(changed.back() ^ 0x5a);
    const struct stat seen = StatOf(other);
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(data.size() - 1) &&
                    f.write(changed.right(1)) == 1);
    }
    const struct timespec times[2] = {seen.st_atim, seen.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);

    actions::TItemExecutor executor({}, nullptr, u"t"_s);
    const TItemOutcome outcome = executor.Run(item);
    EXPECT_EQ(outcome.Error, actions::ErrDiffersFromKeptCopy) << outcome.Reason.toStdString();
    EXPECT_EQ(outcome.Reason, u"differs from the copy that is kept"_s);
    EXPECT_EQ(ReadAll(other), changed);
    EXPECT_EQ(ReadAll(kept), data);
    EXPECT_GT(Unshared(other), 0);
}

// The races of every action: the file replaced by a rename over its name, or the kept copy
// removed, after the checks and before the act. Nothing is cloned and nothing is lost.
TEST_P(CloneOnLoopFs, RacesAfterTheChecksLeaveEveryFileAsItWas) {
    for (const bool replaceFile : {true, false}) {
        SCOPED_TRACE(replaceFile ? "file replaced" : "kept copy removed");
        const TempTree tree;
        const TLoopFs fs(tree.path(), GetParam().mkfs, GetParam().bytes);
        if (!fs.Mounted())
            GTEST_SKIP() << "no loop-mounted " << GetParam().name << ": " << fs.SkipReason().toStdString();
        const QByteArray data = RandomBytes(1 << 20);
        const QString kept = MakeFile(fs.Path(u"kept.bin"_s), data);
        const QString file = MakeFile(fs.Path(u"file.bin"_s), data);
        const QByteArray saved = "a new file saved over the name";
        TPauseHook hook([&](const std::string& step) {
            if (step != "checked")
                return;
            if (replaceFile) {
                MakeFile(fs.Path(u"file.tmp"_s), saved);
                ASSERT_EQ(::rename(QFile::encodeName(fs.Path(u"file.tmp"_s)).constData(),
                                   QFile::encodeName(file).constData()),
                          0);
            } else {
                ASSERT_TRUE(QFile::remove(kept));
            }
        });
        actions::TItemExecutor executor({}, nullptr, u"t"_s);
        const TItemOutcome outcome = executor.Run(ShareItem(TOperation::opCloneItem, file, kept));
        EXPECT_EQ(outcome.Error,
                  replaceFile ? int(actions::ErrChangedSinceSearch) : int(actions::ErrNoUnchangedCopy))
            << outcome.Reason.toStdString();
        EXPECT_EQ(ReadAll(file), replaceFile ? saved : data);
        EXPECT_GT(Unshared(file), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedExtents, CloneOnLoopFs, ::testing::Values(Btrfs, Xfs),
                         [](const auto& kind) { return std::string(kind.param.name); });

// ext4 shares no extents: the plan says so beforehand and the item fails with the reason.
TEST(CloneOnLoopExt4, IsRefusedWithTheReasonInThePlanAndTheAct) {
    const TempTree tree;
    const TLoopFs fs(tree.path(), Ext4.mkfs, Ext4.bytes);
    if (!fs.Mounted())
        GTEST_SKIP() << "no loop-mounted ext4: " << fs.SkipReason().toStdString();
    const QByteArray data = RandomBytes(64 << 10);
    const QString kept = MakeFile(fs.Path(u"kept.bin"_s), data);
    const QString file = MakeFile(fs.Path(u"file.bin"_s), data);
    const actions::TActionItem item = ShareItem(TOperation::opCloneItem, file, kept);
    actions::TShareProbe probe(false);
    const actions::TShareCheck check = probe.Check(item);
    EXPECT_FALSE(check.Can);
    EXPECT_EQ(check.Reason, u"the file system cannot share data between files"_s);
    actions::TItemExecutor executor({}, nullptr, u"t"_s);
    const TItemOutcome outcome = executor.Run(item);
    EXPECT_EQ(outcome.Error, actions::ErrCannotShare);
    EXPECT_EQ(outcome.Reason, check.Reason);
    EXPECT_EQ(ReadAll(file), data);
}

class HardLinkOnLoopExt4 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FFs.Mounted())
            GTEST_SKIP() << "no loop-mounted ext4: " << FFs.SkipReason().toStdString();
        FData = RandomBytes(1 << 20);
        FKept = MakeFile(FFs.Path(u"kept.bin"_s), FData);
    }
    QString Path(const QString& name) const { return FFs.Path(name); }

    TempTree FTree;
    TLoopFs FFs{FTree.path(), Ext4.mkfs, Ext4.bytes};
    QByteArray FData;
    QString FKept;
};

// A file of another owner, mode, time and attribute: skipped with the reason unless forced; forced,
// its name shows the kept copy's inode and its blocks are free; undo gives the name an independent
// copy with every piece of its metadata, and the kept copy is as it was.
TEST_F(HardLinkOnLoopExt4, ReplacesAndUndoRestoresAnIndependentFileWithItsMetadata) {
    const QString file = MakeFile(Path(u"sub.bin"_s), FData, 1234, 0600, "mine", 1600000000000000007LL);
    const TMeta keptBefore = MetaOf(FKept), fileBefore = MetaOf(file);
    const QString journalPath = FTree.path(u"actions.jsonl"_s);
    {
        actions::TShareProbe probe(false);
        const actions::TShareCheck check = probe.Check(ShareItem(TOperation::opLinkItem, file, FKept));
        EXPECT_FALSE(check.Can);
        EXPECT_EQ(check.Reason,
                  u"metadata differs from the kept copy (owner, group, mode, modification time)"_s);
        actions::TItemExecutor executor({}, nullptr, u"t"_s);
        const TItemOutcome skipped = executor.Run(ShareItem(TOperation::opLinkItem, file, FKept));
        EXPECT_EQ(skipped.Error, actions::ErrMetadataDiffers);
        EXPECT_EQ(skipped.Reason, check.Reason);
        EXPECT_EQ(MetaOf(file), fileBefore);
    }
    const std::int64_t freeBefore = FreeBytes(Path({}));
    actions::TItemSettings settings;
    settings.ForceMetadata = true;
    {
        actions::TActionJournal journal(journalPath);
        actions::TItemExecutor executor(settings, &journal, actions::NewActionId());
        const TItemOutcome outcome = executor.Run(ShareItem(TOperation::opLinkItem, file, FKept));
        ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
        EXPECT_EQ(outcome.Reclaimed, FData.size());
    }
    EXPECT_EQ(StatOf(file).st_ino, keptBefore.ino);
    EXPECT_EQ(StatOf(FKept).st_nlink, 2u);
    EXPECT_EQ(ReadAll(file), FData);
    EXPECT_GE(FreeBytes(Path({})) - freeBefore, FData.size());
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no private name left";

    const actions::TUndoReport undo = actions::UndoLastAction(journalPath);
    ASSERT_EQ(undo.Restored, 1) << (undo.Items.empty() ? undo.Error : undo.Items[0].Reason).toStdString();
    TMeta restored = MetaOf(file);
    EXPECT_NE(restored.ino, keptBefore.ino);
    restored.ino = fileBefore.ino; // a new inode; all else as it was
    EXPECT_EQ(restored, fileBefore);
    EXPECT_EQ(ReadAll(file), FData);
    EXPECT_EQ(MetaOf(FKept), keptBefore);
    EXPECT_EQ(StatOf(FKept).st_nlink, 1u);
    EXPECT_EQ(ReadAll(FKept), FData);
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no undo copy left";
}

// The races after the checks: at "checked" (before the link) and at "linked" (the private link
// made, before the swap), the file replaced by a rename over its name or the kept copy removed.
// The item fails, the new file keeps its name and bytes, no private link stays.
TEST_F(HardLinkOnLoopExt4, RacesLeaveTheNewFileAndNoPrivateLink) {
    for (const char* step : {"checked", "linked"})
        for (const bool replaceFile : {true, false}) {
            SCOPED_TRACE(std::string(step) + (replaceFile ? ": file replaced" : ": kept copy removed"));
            const QString kept = MakeFile(Path(u"k.bin"_s), FData);
            const QString file = MakeFile(Path(u"f.bin"_s), FData);
            const std::uint64_t fileIno = StatOf(file).st_ino;
            const QByteArray saved = "a new file saved over the name";
            TPauseHook hook([&](const std::string& at) {
                if (at != step)
                    return;
                if (replaceFile) {
                    MakeFile(Path(u"f.tmp"_s), saved);
                    ASSERT_EQ(::rename(QFile::encodeName(Path(u"f.tmp"_s)).constData(),
                                       QFile::encodeName(file).constData()),
                              0);
                } else {
                    ASSERT_TRUE(QFile::remove(kept));
                }
            });
            actions::TItemExecutor executor({}, nullptr, u"t"_s);
            const TItemOutcome outcome = executor.Run(ShareItem(TOperation::opLinkItem, file, kept));
            EXPECT_EQ(outcome.Error,
                      replaceFile ? int(actions::ErrChangedSinceSearch) : int(actions::ErrNoUnchangedCopy))
                << outcome.Reason.toStdString();
            EXPECT_EQ(ReadAll(file), replaceFile ? saved : FData);
            if (!replaceFile) {
                EXPECT_EQ(StatOf(file).st_ino, fileIno);
            }
            const QStringList names = QDir(Path({})).entryList(QDir::Files | QDir::Hidden);
            EXPECT_FALSE(names.join(u' ').contains(u".kestrix-"_s)) << names.join(u' ').toStdString();
            QFile::remove(kept);
            QFile::remove(file);
        }
}

// A run killed inside a link item leaves one of two states on disk: the kept copy linked under the
// private name, or the names swapped with the replaced file under the private name. Undo settles
// both from the disk: the file is back under its name as its own inode, no private link stays.
TEST(HardLinkUndo, SettlesARunKilledBeforeOrAfterTheSwap) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "killed after the swap" : "killed before the swap");
        const TempTree tree;
        const QString kept = MakeFile(tree.path(u"kept.bin"_s), "same bytes");
        const QString file = MakeFile(tree.path(u"file.bin"_s), "same bytes", 0, 0600);
        const QString temp = tree.path(u".kestrix-a1-1.hide"_s);
        const struct stat fileSt = StatOf(file), keptSt = StatOf(kept);
        QStringList warnings;
        const TUniqueFd fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
        const QByteArray meta = platform::EncodeMetadata(platform::SaveMetadata(fd.get(), fileSt, warnings));
        const QString journalPath = tree.path(u"actions.jsonl"_s);
        {
            actions::TActionJournal journal(journalPath);
            ASSERT_TRUE(journal.Append(Entry([&](actions::TJournalEntry& e) {
                e.Action = u"a1"_s;
                e.Item = 1;
                e.Event = u"start"_s;
                e.Operation = u"hardlink"_s;
                e.Source = QFile::encodeName(file);
                e.Temp = QFile::encodeName(temp);
                e.Dev = fileSt.st_dev;
                e.Ino = fileSt.st_ino;
                e.CreatedDev = keptSt.st_dev;
                e.CreatedIno = keptSt.st_ino;
                e.Meta = meta;
            })));
            ASSERT_TRUE(journal.Flush());
        }
        ASSERT_EQ(::link(QFile::encodeName(kept).constData(), QFile::encodeName(temp).constData()), 0);
        if (swapped) {
            const TUniqueFd dir(::open(QFile::encodeName(tree.path()).constData(), O_RDONLY | O_DIRECTORY));
            ASSERT_EQ(platform::ExchangeNames(dir.get(), "file.bin", dir.get(), ".kestrix-a1-1.hide"), 0);
            ASSERT_EQ(StatOf(file).st_ino, keptSt.st_ino);
        }
        const actions::TUndoReport undo = actions::UndoLastAction(journalPath);
        ASSERT_EQ(undo.Restored, 1) << (undo.Items.empty() ? undo.Error : undo.Items[0].Reason).toStdString();
        EXPECT_EQ(StatOf(file).st_ino, fileSt.st_ino);
        EXPECT_EQ(StatOf(file).st_mode & 07777, 0600u);
        EXPECT_TRUE(IsGone(temp));
        EXPECT_EQ(StatOf(kept).st_nlink, 1u);
        EXPECT_EQ(ReadAll(kept), "same bytes");
    }
}

// A file with a second name already keeps the data its other name shows: linking it frees nothing.
TEST(LinkRules, NameWhatALinkWouldChange) {
    struct stat file {
    }, kept{};
    file.st_uid = kept.st_uid = 1000;
    file.st_gid = kept.st_gid = 1000;
    file.st_mode = kept.st_mode = S_IFREG | 0644;
    file.st_nlink = kept.st_nlink = 1;
    EXPECT_TRUE(actions::LinkDifferences(file, kept).isEmpty());
    file.st_nlink = 3;
    file.st_mtim.tv_nsec = 1;
    file.st_mode = S_IFREG | 0600;
    EXPECT_EQ(actions::LinkDifferences(file, kept),
              (QStringList{u"mode"_s, u"modification time"_s, u"3 links"_s}));
}

} // namespace
} // namespace kestrix::test
