#include "actions/fileoperation.h"
#include "core/actions/actionsupport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TActionItem;
using actions::TFileOperation;
using actions::TFileOperationFlag;
using actions::TOperation;

TEST(FileOperation, EventsRunOnTheCallersThreadInOrder) {
    TempTree tree;
    tree.write(u"a.txt"_s, "one");
    tree.write(u"b.txt"_s, "two");
    const QString target = tree.path(u"new/deeper"_s);
    TFileOperation op;
    op.Flags = TFileOperationFlag::fofNoConfirmation | TFileOperationFlag::fofNoMinimizeBox;
    QStringList events;
    bool allOnCaller = true;
    auto note = [&](const QString& text) {
        events << text;
        allOnCaller = allOnCaller && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    op.OnStartOperations = [&] {
        note(u"start"_s);
    };
    op.OnPreMoveItem = [&](quint32, const QString& item, const QString&, const QString&) {
        note(u"pre "_s + QFileInfo(item).fileName());
    };
    op.OnPostMoveItem = [&](quint32, const QString& item, const QString&, const QString&, int hr,
                            const QString&) {
        note(u"post "_s + QFileInfo(item).fileName() + u' ' + QString::number(hr));
    };
    op.OnUpdateProgress = [&](quint32 total, quint32 done) {
        note(u"%1/%2"_s.arg(done).arg(total));
    };
    op.OnFinishOperations = [&](int hr) {
        note(u"finish "_s + QString::number(hr));
    };
    op.MoveItem(tree.path(u"a.txt"_s), target);
    op.MoveItem(tree.path(u"b.txt"_s), target);
    op.PerformOperations();
    EXPECT_EQ(events, (QStringList{u"start"_s, u"pre a.txt"_s, u"post a.txt 0"_s, u"1/2"_s, u"pre b.txt"_s,
                                   u"post b.txt 0"_s, u"2/2"_s, u"finish 0"_s}));
    EXPECT_TRUE(allOnCaller);
    EXPECT_EQ(ReadAll(target + u"/a.txt"_s), "one");
    EXPECT_EQ(ReadAll(target + u"/b.txt"_s), "two");
    EXPECT_FALSE(op.AnyOperationsAborted());
}

TEST(FileOperation, CallbackKeepsItsCookieAndEmptyRunsEndNormally) {
    TempTree tree;
    const QStringList names{u"1"_s, u"2"_s, u"3"_s};
    for (const QString& name : names)
        tree.write(name, name.toUtf8());
    TFileOperation op;
    std::vector<quint32> cookies;
    op.PerformOperations([&](TFileOperation&, TActionItem& item, quint32& cookie) {
        cookies.push_back(cookie);
        if (cookie < static_cast<quint32>(names.size())) {
            item = SeenItem(TOperation::opRenameItem, tree.path(names[int(cookie)]), {},
                            u"r"_s + names[int(cookie)]);
            ++cookie;
        }
    });
    EXPECT_EQ(cookies, (std::vector<quint32>{0, 1, 2, 3}));
    for (const QString& name : names)
        EXPECT_EQ(ReadAll(tree.path(u"r"_s + name)), name.toUtf8());

    int finished = 0;
    op.OnFinishOperations = [&](int) {
        ++finished;
    };
    op.PerformOperations();                                               // empty queue
    op.PerformOperations([](TFileOperation&, TActionItem&, quint32&) {}); // no item at once
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(op.AnyOperationsAborted());
}

TEST(FileOperation, AbortStopsBeforeTheNextItem) {
    TempTree tree;
    TFileOperation op;
    for (int i = 0; i < 5; ++i)
        op.RenameItem(tree.write(QString::number(i), "x"), u"moved"_s + QString::number(i));
    op.OnPostRenameItem = [&](quint32, const QString&, const QString&, int, const QString&) {
        op.Abort();
    };
    op.PerformOperations();
    EXPECT_TRUE(op.AnyOperationsAborted());
    EXPECT_TRUE(QFileInfo::exists(tree.path(u"moved0"_s)));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(QFileInfo::exists(tree.path(QString::number(i)))) << i;
}

TEST(FileOperation, AFolderThatCannotBeMadeFailsBeforeAnyItem) {
    TempTree tree;
    const QString blocker = tree.write(u"file"_s, "x");
    const QString source = tree.write(u"src"_s, "data");
    TFileOperation op;
    op.MoveItem(source, blocker + u"/sub"_s);
    EXPECT_THROW(op.PerformOperations(), std::system_error);
    EXPECT_EQ(ReadAll(source), "data");
}

// Collisions never replace: the newcomer gets "name (n).ext".
TEST(FileOperation, CollisionsGetNumberedNames) {
    struct Case {
        const char* name;
        const char* second;
    };
    for (const Case& c : {Case{"photo.jpg", "photo (2).jpg"}, Case{"archive.tar.gz", "archive.tar (2).gz"},
                          Case{"README", "README (2)"}, Case{".profile", ".profile (2)"}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString name = QString::fromUtf8(c.name);
        tree.write(u"dest/"_s + name, "old");
        tree.write(u"dest/"_s + QString::fromUtf8(c.second), "old2");
        const QString source = tree.write(u"src/"_s + name, "new");
        TFileOperation op;
        op.Flags = TFileOperationFlag::fofRenameOnCollision;
        op.AddItem(SeenItem(TOperation::opMoveItem, source, tree.path(u"dest"_s)));
        op.PerformOperations();
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + name)), "old");
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + QString::fromUtf8(c.second))), "old2");
        const QString third = QString::fromUtf8(platform::CollisionName(c.name, 3));
        EXPECT_EQ(ReadAll(tree.path(u"dest/"_s + third)), "new");
        EXPECT_TRUE(IsGone(source));
    }
}

TEST(FileOperation, WithoutRenameOnCollisionATakenNameFails) {
    TempTree tree;
    const QString a = tree.write(u"a"_s, "A");
    tree.write(u"b"_s, "B");
    TFileOperation op;
    int result = 0;
    op.OnPostRenameItem = [&](quint32, const QString&, const QString&, int hr, const QString&) {
        result = hr;
    };
    op.AddItem(SeenItem(TOperation::opRenameItem, a, {}, u"b"_s));
    op.PerformOperations();
    EXPECT_EQ(result, EEXIST);
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(tree.path(u"b"_s)), "B");
}

} // namespace
} // namespace kestrix::test
