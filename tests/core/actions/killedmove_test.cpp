#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

// Killed while the copy is made, in a target that already holds an identical file of the wanted
// name (typically the kept copy): undo brings the source back and never takes that file for its
// own copy.
TEST(KilledMove, UndoKeepsTheIdenticalFileOfTheWantedName) {
    TScratchMount mount("size=64m");
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    QByteArray content(12 << 20, '\0');
    for (qsizetype i = 0; i < content.size(); i += 4096)
        content[i] = static_cast<char>(i / 4096);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        TempTree tree;
        const QString source = tree.write(u"photo.bin"_s, content);
        const QString target = mount.path(u"run%1"_s.arg(run));
        QDir().mkpath(target);
        const QString kept = target + u"/photo.bin"_s;
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
            ASSERT_EQ(file.write(content), content.size());
        }
        const QString journal = tree.path(u"actions.jsonl"_s);

        QProcess child;
        child.start(QStringLiteral(KESTRIX_ACTION_CHILD), {u"move-one"_s, source, target, journal});
        ASSERT_TRUE(child.waitForStarted());
        // Killed as soon as its copy shows in the target.
        QElapsedTimer timer;
        timer.start();
        bool copying = false;
        while (!copying && timer.elapsed() < 20000 && child.state() == QProcess::Running)
            copying = QDir(target).entryList(QDir::Files | QDir::Hidden).size() > 1;
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_TRUE(copying) << "the child never made its copy";

        const actions::TUndoReport report = actions::UndoLastAction(journal);
        EXPECT_EQ(report.Failed, 0);
        EXPECT_EQ(ReadAll(source), content);
        EXPECT_EQ(ReadAll(kept), content);
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{u"photo.bin"_s});
    }
}

} // namespace
} // namespace kestrix::test
