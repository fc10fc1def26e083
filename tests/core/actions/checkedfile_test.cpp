// The file that was checked is the file that goes, and the kept copy is there at the moment of
// the act: other programs change the world between the check and the act (at the executor's pause
// points, or a second action in another process).

#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/pausehook.h"
#include "support/tempdir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TItemExecutor;
using actions::TItemSettings;
using actions::TOperation;

TItemSettings Settings(bool toTrash, const TempTree& tree) {
    TItemSettings settings;
    settings.ToTrash = toTrash;
    settings.VerifyBeforeDelete = true;
    settings.Trash = {QFile::encodeName(tree.path(u"home/.local/share/Trash"_s)), ::getuid()};
    return settings;
}

// Saves `content` over `path` as editors and sync tools do: a temporary file renamed over it.
void SaveOver(const TempTree& tree, const QString& path, const QByteArray& content) {
    const QString temp = tree.write(u"g/.save.tmp"_s, content);
    ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct TOpCase {
    const char* name;
    TOperation op;
    bool trash;
};

const TOpCase OpCases[] = {
    {"permanent delete", TOperation::opDeleteItem, false},
    {"trash", TOperation::opDeleteItem, true},
    {"move", TOperation::opMoveItem, false},
    {"rename", TOperation::opRenameItem, false},
};

// Between the check (bytes compared with the kept copy) and the act, the world changes; the item
// fails, nothing of the change is touched and no private name is left behind.
TEST(CheckedFile, AChangeBetweenTheCheckAndTheActStopsTheItem) {
    struct TChange {
        const char* what;
        std::function<void(const TempTree&, const QString& selected, const QString& kept)> apply;
        int error;
    };
    const std::vector<TChange> changes{
        {"a new file saved over the selected name",
         [](const TempTree& t, const QString& selected, const QString&) {
             SaveOver(t, selected, "NEW FILE");
         },
         actions::ErrChangedSinceSearch},
        {"the kept copy removed",
         [](const TempTree&, const QString&, const QString& kept) { QFile::remove(kept); },
         actions::ErrNoUnchangedCopy},
        {"the kept copy removed and a new file saved over the selected name",
         [](const TempTree& t, const QString& selected, const QString& kept) {
             QFile::remove(kept);
             SaveOver(t, selected, "NEW FILE");
         },
         actions::ErrChangedSinceSearch},
        {"the kept copy replaced by another file of the same bytes",
         [](const TempTree& t, const QString&, const QString& kept) {
             const QString temp = t.write(u"keep/.other"_s, "same bytes");
             ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(kept).constData());
         },
         actions::ErrNoUnchangedCopy},
    };
    for (const TOpCase& op : OpCases) {
        for (const TChange& change : changes) {
            SCOPED_TRACE(std::string(op.name) + ": " + change.what);
            TempTree tree;
            const QString kept = tree.write(u"keep/k.bin"_s, "same bytes", 1500000000);
            const QString selected = tree.write(u"g/s.bin"_s, "same bytes", 1500000000);
            actions::TActionItem item = SeenItem(op.op, selected, tree.path(u"dest"_s), u"renamed.bin"_s);
            item.NeedsKeptCopy = true;
            item.KeptCopies.push_back({kept, StampOf(kept)});
            int paused = 0;
            TPauseHook hook([&](const std::string& step) {
                if (step == "checked" && paused++ == 0)
                    change.apply(tree, selected, kept);
            });
            TItemExecutor executor(Settings(op.trash, tree), nullptr, u"t"_s);
            const actions::TItemOutcome outcome = executor.Run(item);
            EXPECT_EQ(paused, 1);
            EXPECT_EQ(outcome.Error, change.error) << outcome.Reason.toStdString();
            const QByteArray expected =
                QByteArray(change.what).contains("saved over") ? "NEW FILE" : "same bytes";
            EXPECT_EQ(ReadAll(selected), expected);
            EXPECT_EQ(Entries(tree.path(u"g"_s)), QStringList{u"s.bin"_s});
            EXPECT_TRUE(Entries(tree.path(u"dest"_s)).isEmpty());
            EXPECT_TRUE(Entries(tree.path(u"home/.local/share/Trash/files"_s)).isEmpty());
        }
    }
}

// Held under its private name when the kept copy goes and a new file is saved over its old name:
// the item fails, the new file keeps the name, and the checked file stays whole under its private
// name, which the reason gives.
TEST(CheckedFile, AFileThatCannotGoBackStaysUnderItsPrivateName) {
    TempTree tree;
    const QString kept = tree.write(u"keep/k.bin"_s, "same bytes", 1500000000);
    const QString selected = tree.write(u"g/s.bin"_s, "same bytes", 1500000000);
    actions::TActionItem item = SeenItem(TOperation::opDeleteItem, selected);
    item.NeedsKeptCopy = true;
    item.KeptCopies.push_back({kept, StampOf(kept)});
    TPauseHook hook([&](const std::string& step) {
        if (step == "hidden") {
            QFile::remove(kept);
            SaveOver(tree, selected, "NEW FILE");
        }
    });
    TItemExecutor executor(Settings(false, tree), nullptr, u"t"_s);
    const actions::TItemOutcome outcome = executor.Run(item);
    EXPECT_EQ(outcome.Error, actions::ErrNoUnchangedCopy);
    const QString hidden = tree.path(u"g/.kestrix-t-1.hide"_s);
    EXPECT_TRUE(outcome.Reason.contains(hidden)) << outcome.Reason.toStdString();
    EXPECT_EQ(ReadAll(selected), "NEW FILE");
    EXPECT_EQ(ReadAll(hidden), "same bytes");
}

// Two actions with opposite selections on one two-copy group, let go at the same moment: one may
// delete its copy, never both.
TEST(CheckedFile, TwoActionsWithOppositeSelectionsLeaveACopy) {
    QByteArray content(8 << 20, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    int oneDeleted = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        TempTree tree;
        const QString paths[2] = {tree.write(u"a/copy.bin"_s, content, 1500000000),
                                  tree.write(u"b/copy.bin"_s, content, 1500000000)};
        QProcess children[2];
        for (int i = 0; i < 2; ++i) {
            children[i].start(QStringLiteral(KESTRIX_ACTION_CHILD),
                              {u"delete-one-copy"_s, paths[i], paths[1 - i]});
        }
        for (QProcess& child : children) {
            ASSERT_TRUE(child.waitForStarted());
            for (;;) { // past the test framework's own lines
                while (!child.canReadLine())
                    ASSERT_TRUE(child.waitForReadyRead(30000));
                if (child.readLine().startsWith("ready"))
                    break;
            }
        }
        for (QProcess& child : children) { // QProcess writes only when waited for
            child.write("g");
            ASSERT_TRUE(child.waitForBytesWritten(10000));
        }
        for (QProcess& child : children) {
            child.closeWriteChannel();
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        }
        const int left = (ReadAll(paths[0]) == content) + (ReadAll(paths[1]) == content);
        EXPECT_GE(left, 1);
        oneDeleted += left == 1;
        for (const char* folder : {"a", "b"}) // no private name left behind
            EXPECT_LE(Entries(tree.path(QString::fromLatin1(folder))).size(), 1);
    }
    std::printf("one copy deleted in %d of 20 runs\n", oneDeleted);
}

// A kept copy below a symbolic link (a home folder moved elsewhere, a linked Pictures folder) is
// opened through the folder the walk saw, and still checked to be that folder.
TEST(CheckedFile, AKeptCopyBelowALinkedFolderIsFound) {
    TempTree tree;
    const QString kept = tree.write(u"real/pictures/k.jpg"_s, "same bytes", 1500000000);
    const QString selected = tree.write(u"g/s.jpg"_s, "same bytes", 1500000000);
    tree.symlink(tree.path(u"real"_s), u"home"_s);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(tree.path(u"real/pictures"_s)).constData(), &folder), 0);
    actions::TActionItem item = SeenItem(TOperation::opDeleteItem, selected);
    item.NeedsKeptCopy = true;
    item.KeptCopies.push_back(
        {tree.path(u"home/pictures/k.jpg"_s), StampOf(kept), folder.st_dev, folder.st_ino});
    TItemExecutor executor(Settings(false, tree), nullptr, u"t"_s);

    // Another folder now at the linked path is not the one the walk saw.
    QFile::rename(tree.path(u"real"_s), tree.path(u"real-old"_s));
    tree.write(u"real/pictures/k.jpg"_s, "same bytes", 1500000000);
    EXPECT_EQ(executor.Run(item).Error, actions::ErrNoUnchangedCopy);
    EXPECT_EQ(ReadAll(selected), "same bytes");

    QDir(tree.path(u"real"_s)).removeRecursively();
    QFile::rename(tree.path(u"real-old"_s), tree.path(u"real"_s));
    const actions::TItemOutcome outcome = executor.Run(item);
    EXPECT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    EXPECT_TRUE(IsGone(selected));
    EXPECT_EQ(ReadAll(kept), "same bytes");
}

// A name the file system cannot hold is named as such, at once, not after probing every
// collision name.
TEST(CheckedFile, ANameTooLongIsNamedAsSuch) {
    TempTree tree;
    const QString longName = QString(251, u'n') + u".txt"_s; // 255 bytes: the longest a name can be
    struct TCase {
        const char* what;
        QString newName;
        bool taken;
    };
    for (const TCase& c : {TCase{"256 bytes", longName + u'x', false},
                           TCase{"255 bytes taken, its collision name too long", longName, true}}) {
        SCOPED_TRACE(c.what);
        const QString source = tree.write(u"s.txt"_s, "x");
        if (c.taken)
            tree.write(longName, "other");
        TItemExecutor executor(Settings(false, tree), nullptr, u"t"_s);
        const actions::TItemOutcome outcome =
            executor.Run(SeenItem(TOperation::opRenameItem, source, {}, c.newName));
        EXPECT_EQ(outcome.Error, ENAMETOOLONG) << outcome.Reason.toStdString();
        EXPECT_EQ(outcome.Reason, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
        EXPECT_EQ(ReadAll(source), "x");
    }
}

} // namespace
} // namespace kestrix::test
