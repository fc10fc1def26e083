/*
 * Runs the built kestrix-cli as a child process on a small tree of two duplicate groups, with HOME
 * and XDG_DATA_HOME pointing into a temporary home, so the settings, the trash and the action
 * records all stay inside temporary folders. A scan without --apply only prints a plan; with
 * --apply it acts, and undo restores what it did. The tests cover trash and undo, move without
 * replacing, refusal of bad arguments, hard links that are skipped when metadata differs unless
 * forced, and clone on a loop-mounted btrfs, which is skipped when none can be mounted.
 */
#include "core/actions/actionsupport.h"
#include "support/loopfs.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

// -1 until a run fills it in; -2 when the child did not end normally.
struct TActionRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Groups: "hello" in keep/a.txt (oldest) and dup/a.txt; "world" in keep/w.txt and dup/w.txt.
class CliActionTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;

    void SetUp() override {
        // The keep/ files are older than the dup/ files, so "--select oldest" keeps keep/ and acts
        // on dup/. The different modification times are also what makes the hard-link plan skip.
        tree.write(u"keep/a.txt"_s, "hello", 1'600'000'000);
        tree.write(u"dup/a.txt"_s, "hello", 1'700'000'000);
        tree.write(u"keep/w.txt"_s, "world", 1'600'000'000);
        tree.write(u"dup/w.txt"_s, "world", 1'700'000'000);
        // An empty settings file, given to every scan with --settings, so the user's own settings
        // never take part.
        home.write(u"Kestrix.ini"_s, "");
    }

    TActionRun Run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Moves the trash to home/data/Trash and the action records to home/data/Kestrix, where
        // the tests look for them.
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_DATA_HOME"_s, home.path(u"data"_s));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
        // Waits at most 60 seconds. Output is read only after the wait.
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    TActionRun Scan(const QStringList& args) {
        // The scanned tree always comes last, after the caller's options.
        return Run(
            QStringList{u"scan"_s, u"--settings"_s, home.path(u"Kestrix.ini"_s), u"--no-skip-temp-files"_s} +
            args + QStringList{tree.path()});
    }
};

TEST_F(CliActionTest, PlanThenTrashThenUndo) {
    // Without --apply this only prints the plan. The 10 bytes are the two 5-byte dup/ files.
    const TActionRun plan = Scan({u"--select"_s, u"oldest"_s, u"--action"_s, u"trash"_s});
    EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
    EXPECT_TRUE(plan.Out.contains(u"trash  "_s + tree.path(u"dup/a.txt"_s))) << plan.Out.toStdString();
    EXPECT_TRUE(plan.Out.contains(u"Plan: 2 file(s), 10 byte(s) to trash"_s)) << plan.Out.toStdString();
    EXPECT_EQ(ReadAll(tree.path(u"dup/a.txt"_s)), "hello");

    const TActionRun apply = Scan({u"--select"_s, u"oldest"_s, u"--action"_s, u"trash"_s, u"--apply"_s});
    EXPECT_EQ(apply.ExitCode, 0) << apply.Err.toStdString();
    EXPECT_TRUE(apply.Out.contains(u"2 of 2 files were deleted."_s)) << apply.Out.toStdString();
    EXPECT_TRUE(IsGone(tree.path(u"dup/a.txt"_s)));
    EXPECT_EQ(ReadAll(home.path(u"data/Trash/files/a.txt"_s)), "hello");
    // Applying leaves a record in the actions folder.
    EXPECT_FALSE(QDir(home.path(u"data/Kestrix/actions.jsonl.d"_s)).isEmpty());

    const TActionRun undo = Run({u"undo"_s});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    EXPECT_EQ(ReadAll(tree.path(u"dup/a.txt"_s)), "hello");
    EXPECT_EQ(ReadAll(tree.path(u"dup/w.txt"_s)), "world");
}

TEST_F(CliActionTest, MoveNeverReplacesAndBadArgumentsAreRefused) {
    TempTree target;
    target.write(u"a.txt"_s, "other file");
    // Each moved file goes flat into `target`. Since a.txt is already there, the moved one becomes
    // "a (2).txt" and the file already in place is untouched.
    const TActionRun r =
        Scan({u"--select"_s, u"oldest"_s, u"--action"_s, u"move:"_s + target.path(), u"--apply"_s});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString() << r.Out.toStdString();
    EXPECT_EQ(ReadAll(target.path(u"a.txt"_s)), "other file");
    EXPECT_EQ(ReadAll(target.path(u"a (2).txt"_s)), "hello");
    EXPECT_EQ(ReadAll(target.path(u"w.txt"_s)), "world");

    // Each of these exits with 2: an action not accepted, --action without --select, --apply
    // without --action, and "shred".
    for (const QStringList& args :
         {QStringList{u"--select"_s, u"oldest"_s, u"--action"_s, u"rename-prefix:a:b"_s},
          QStringList{u"--action"_s, u"trash"_s}, QStringList{u"--select"_s, u"oldest"_s, u"--apply"_s},
          QStringList{u"--select"_s, u"oldest"_s, u"--action"_s, u"shred"_s}}) {
        const TActionRun bad = Scan(args);
        EXPECT_EQ(bad.ExitCode, 2) << args.join(u' ').toStdString();
    }
}

// The plan says which files a link would change and skips them; --force-metadata links them, the
// name then shows the kept copy's inode, and the last line says the space reclaimed.
TEST_F(CliActionTest, HardLinkPlansSkipsByMetadataAndLinksWhenForced) {
    // Returns 0 when stat fails, so two missing files would compare equal.
    const auto inode = [&](const QString& relative) {
        struct stat st {};
        return ::stat(QFile::encodeName(tree.path(relative)).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const QStringList link{u"--select"_s, u"oldest"_s, u"--action"_s, u"hardlink"_s};
    const TActionRun plan = Scan(link);
    EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
    // Only the modification times differ between the copies, so the plan names that reason and
    // counts 0 files to link.
    EXPECT_TRUE(plan.Out.contains(u"skip  "_s + tree.path(u"dup/a.txt"_s) +
                                  u": metadata differs from the kept copy (modification time)"_s))
        << plan.Out.toStdString();
    EXPECT_TRUE(plan.Out.contains(u"Plan: 0 of 2 file(s) can hardlink, up to 0 byte(s) to reclaim"_s))
        << plan.Out.toStdString();

    const TActionRun skipped = Scan(link + QStringList{u"--apply"_s});
    EXPECT_EQ(skipped.ExitCode, 0) << skipped.Out.toStdString();
    EXPECT_TRUE(skipped.Out.contains(u"skipped  "_s + tree.path(u"dup/a.txt"_s)))
        << skipped.Out.toStdString();
    // Without --force-metadata, --apply skips as well and leaves the files separate.
    EXPECT_NE(inode(u"dup/a.txt"_s), inode(u"keep/a.txt"_s));

    const TActionRun forced = Scan(link + QStringList{u"--force-metadata"_s, u"--apply"_s});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Out.toStdString() << forced.Err.toStdString();
    EXPECT_TRUE(forced.Out.contains(u"2 of 2 files were replaced with hard links."_s))
        << forced.Out.toStdString();
    EXPECT_TRUE(forced.Out.contains(u"\nSpace reclaimed: "_s)) << forced.Out.toStdString();
    // After forced linking each dup/ name shares the kept copy's inode.
    EXPECT_EQ(inode(u"dup/a.txt"_s), inode(u"keep/a.txt"_s));
    EXPECT_EQ(inode(u"dup/w.txt"_s), inode(u"keep/w.txt"_s));
    EXPECT_EQ(ReadAll(tree.path(u"dup/a.txt"_s)), "hello");

    const TActionRun undo = Run({u"undo"_s});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    // Undo gives dup/a.txt its own inode again, with the same content.
    EXPECT_NE(inode(u"dup/a.txt"_s), inode(u"keep/a.txt"_s));
    EXPECT_EQ(ReadAll(tree.path(u"dup/a.txt"_s)), "hello");

    // --force-metadata is refused with any action other than hardlink, here trash, with exit code
    // 2.
    EXPECT_EQ(Scan({u"--select"_s, u"oldest"_s, u"--action"_s, u"trash"_s, u"--force-metadata"_s}).ExitCode,
              2);
}

// Clone on a loop-mounted btrfs: the plan says the files can be cloned, the run reclaims their
// space (blocks, not sizes) and undo has nothing to restore.
TEST_F(CliActionTest, CloneOnLoopBtrfsReclaimsTheSpaceAndUndoHasNothingToRestore) {
    const TempTree images;
    // A 256 MiB btrfs image in a temporary folder; the test is skipped when it cannot be mounted.
    const TLoopFs fs(images.path(), {u"mkfs.btrfs"_s, u"-q"_s, u"-f"_s}, 256LL << 20);
    if (!fs.Mounted())
        GTEST_SKIP() << "no loop-mounted btrfs: " << fs.SkipReason().toStdString();
    // Three files of 1 MiB of one byte: one is kept and two are cloned, so 2 × 1048576 = 2097152
    // bytes can be reclaimed.
    const QByteArray data(1 << 20, 'k');
    for (const QString& name : {u"keep.bin"_s, u"copy.bin"_s, u"copy2.bin"_s}) {
        QFile f(fs.Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    }
    // Same as Scan but without the tree, so the mounted file system's path can be appended
    // instead.
    const QStringList clone{u"scan"_s,
                            u"--settings"_s,
                            home.path(u"Kestrix.ini"_s),
                            u"--no-skip-temp-files"_s,
                            u"--select"_s,
                            u"oldest"_s,
                            u"--action"_s,
                            u"clone"_s};
    const TActionRun plan = Run(clone + QStringList{fs.Path()});
    EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
    EXPECT_TRUE(plan.Out.contains(u"Plan: 2 of 2 file(s) can clone, up to 2097152 byte(s) to reclaim"_s))
        << plan.Out.toStdString();
    const TActionRun apply = Run(clone + QStringList{u"--apply"_s, fs.Path()});
    EXPECT_EQ(apply.ExitCode, 0) << apply.Out.toStdString() << apply.Err.toStdString();
    EXPECT_TRUE(apply.Out.contains(u"2 of 2 files were cloned."_s)) << apply.Out.toStdString();
    EXPECT_TRUE(apply.Out.contains(u"(2097152 bytes)"_s)) << apply.Out.toStdString();
    const TActionRun undo = Run({u"undo"_s});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Out.toStdString();
    // A clone shares blocks without changing content, so undo reports nothing to restore.
    EXPECT_TRUE(undo.Out.contains(u"(cloned: nothing to restore)"_s)) << undo.Out.toStdString();
}

} // namespace
} // namespace kestrix::test
