/*
 * Checks that an action on one found duplicate looks at the file again before acting. Each test
 * builds files in a TempTree and records the item with SeenItem as the search saw it. It then
 * changes the disk, runs a TItemExecutor, and compares the outcome's Error, Reason and Missing
 * fields with what is left on disk. The Settings helper points every executor's trash at a folder
 * inside the temporary tree.
 */
#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "support/tempdir.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TItemExecutor;
using actions::TItemSettings;
using actions::TOperation;

// Builds executor settings whose trash lies inside the test tree, given as encoded path bytes
// together with the current user's ID.
TItemSettings Settings(bool toTrash, const TempTree& tree) {
    TItemSettings settings;
    settings.ToTrash = toTrash;
    settings.Trash = {QFile::encodeName(tree.path(u"home/.local/share/Trash"_s)), ::getuid()};
    return settings;
}

// Whatever happens to a file between the search and the action, the action leaves it alone.
TEST(ActionChecks, AFileChangedSinceTheSearchIsNotTouched) {
    // One way the file can change after the search: a label for the trace, the change itself, and
    // the error the executor must report.
    struct Mutation {
        const char* what;
        std::function<void(const TempTree&, const QString&)> apply;
        int error;
    };
    const std::vector<Mutation> mutations{
        {"content rewritten, same size",
         [](const TempTree& t, const QString&) { t.write(u"g/dup.txt"_s, "XXXXXXXX", 1000000); },
         actions::ErrChangedSinceSearch},
        {"replaced by a symlink",
         [](const TempTree& t, const QString& p) {
             QFile::remove(p);
             t.symlink(t.path(u"keep/orig.txt"_s), u"g/dup.txt"_s);
         },
         actions::ErrChangedSinceSearch},
        {"replaced by a FIFO",
         [](const TempTree& t, const QString& p) {
             QFile::remove(p);
             t.fifo(u"g/dup.txt"_s);
         },
         actions::ErrChangedSinceSearch},
        {"replaced by another file",
         [](const TempTree& t, const QString& p) {
             // Same name, size, time and bytes: only the identity tells them apart.
             QFile::rename(p, t.path(u"g/aside.txt"_s));
             // The new file gets the original's bytes and time, while the old inode now sits at
             // g/aside.txt, so the path names a different file.
             t.write(u"g/dup.txt"_s, "contents", 1500000000);
         },
         actions::ErrChangedSinceSearch},
        {"folder replaced by a symlink",
         [](const TempTree& t, const QString&) {
             // With g now a link to elsewhere, g/dup.txt reaches a file of the same bytes through
             // another folder, and the executor must notice that.
             QFile::rename(t.path(u"g"_s), t.path(u"g-old"_s));
             t.mkdir(u"elsewhere"_s);
             t.write(u"elsewhere/dup.txt"_s, "contents");
             t.symlink(t.path(u"elsewhere"_s), u"g"_s);
         },
         actions::ErrChangedSinceSearch},
        {"removed", [](const TempTree&, const QString& p) { QFile::remove(p); }, ENOENT},
    };
    // Deletes run both permanently and to the trash, and moves and renames run only without it.
    // That gives 2 + 1 + 1 = 4 runs for each of the 6 mutations, 24 cases in all.
    for (const TOperation op : {TOperation::opDeleteItem, TOperation::opMoveItem, TOperation::opRenameItem}) {
        for (const bool trash : {false, true}) {
            if (trash && op != TOperation::opDeleteItem)
                continue;
            for (const Mutation& m : mutations) {
                SCOPED_TRACE(std::string(m.what) + " / " + actions::OperationName(op).toStdString() +
                             (trash ? " to trash" : ""));
                // A fresh tree per case, so one mutation's leftovers cannot change the next case.
                TempTree tree;
                // Same bytes and time as the duplicate; the symlink mutation points g/dup.txt at
                // this file.
                tree.write(u"keep/orig.txt"_s, "contents", 1500000000);
                const QString path = tree.write(u"g/dup.txt"_s, "contents", 1500000000);
                actions::TActionItem item = SeenItem(op, path, tree.path(u"dest"_s), u"renamed.txt"_s);
                // The change happens after SeenItem recorded the file, as a change between search
                // and action would.
                m.apply(tree, path);
                // Read after the change, so the check below asks only that the action itself wrote
                // nothing to the path.
                const QByteArray before = ReadAll(path);
                TItemExecutor executor(Settings(trash, tree), nullptr, u"t"_s);
                const actions::TItemOutcome outcome = executor.Run(item);
                EXPECT_EQ(outcome.Error, m.error) << outcome.Reason.toStdString();
                // Missing is set only for the file that disappeared; every other change counts as
                // changed, not missing.
                EXPECT_EQ(outcome.Missing, m.error == ENOENT);
                EXPECT_EQ(ReadAll(path), before);
                // Neither a move into dest nor a rename to renamed.txt may have happened, whatever
                // the operation was.
                EXPECT_TRUE(IsGone(tree.path(u"dest/dup.txt"_s)));
                EXPECT_TRUE(IsGone(tree.path(u"g/renamed.txt"_s)));
                // Following the symlink mutation's link would have reached this file, so it must
                // still hold its bytes.
                EXPECT_EQ(ReadAll(tree.path(u"keep/orig.txt"_s)), "contents");
            }
        }
    }
}

// The three runs share one item and one executor; only KeptCopies and the files on disk change
// between them.
TEST(ActionChecks, TheGroupMustKeepAnUnchangedCopy) {
    TempTree tree;
    const QString kept = tree.write(u"a/kept.bin"_s, "same bytes", 1500000000);
    const QString gone = tree.write(u"a/dup.bin"_s, "same bytes", 1500000000);
    actions::TActionItem item = SeenItem(TOperation::opDeleteItem, gone);
    item.NeedsKeptCopy = true;
    // The stamp is taken before the edit below, so it describes the kept copy as the search saw
    // it.
    item.KeptCopies.push_back({kept, StampOf(kept)});
    tree.write(u"a/kept.bin"_s, "new  bytes", 1600000000); // the kept copy was edited after the search

    TItemExecutor executor(Settings(false, tree), nullptr, u"t"_s);
    // The kept copy no longer matches its stamp, so no copy in the group is known unchanged and
    // the delete is refused.
    actions::TItemOutcome outcome = executor.Run(item);
    EXPECT_EQ(outcome.Error, actions::ErrNoUnchangedCopy);
    EXPECT_EQ(outcome.Reason, u"no unchanged copy left in its group"_s);
    EXPECT_EQ(ReadAll(gone), "same bytes");

    // A kept copy that passes the metadata check but whose bytes differ stops a permanent
    // delete while VerifyBeforeDelete is on.
    item.KeptCopies = {{kept, StampOf(kept)}};
    outcome = executor.Run(item);
    EXPECT_EQ(outcome.Error, actions::ErrDiffersFromKeptCopy);
    EXPECT_EQ(ReadAll(gone), "same bytes");

    // The bytes are restored but the later time is kept; with a fresh stamp, both the metadata
    // check and the byte check pass.
    tree.write(u"a/kept.bin"_s, "same bytes", 1600000000);
    item.KeptCopies = {{kept, StampOf(kept)}};
    outcome = executor.Run(item);
    EXPECT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    EXPECT_TRUE(IsGone(gone));
    EXPECT_EQ(ReadAll(kept), "same bytes");
}

TEST(ActionChecks, ReadOnlyFilesDeleteLikeAnyOther) {
    TempTree tree;
    const QString path = tree.write(u"ro.txt"_s, "x");
    // Mode 0444 takes write permission from the file only; removing a folder entry depends on the
    // folder, which stays writable.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    TItemExecutor executor(Settings(false, tree), nullptr, u"t"_s);
    EXPECT_TRUE(executor.Run(SeenItem(TOperation::opDeleteItem, path)).Succeeded());
    EXPECT_TRUE(IsGone(path));
}

} // namespace
} // namespace kestrix::test
