#include "actions/actionjournal.h"
#include "actions/itemexecutor.h"
#include "actions/undo.h"
#include "core/actions/actionsupport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

// Started as a separate process by the test below: moves every file of one folder to another
// (across file systems) through the executor and its journal, until it is killed.
TEST(KilledBatch, DISABLED_ChildMovesEverything) {
    const QString source = qEnvironmentVariable("KESTRIX_KILL_SOURCE");
    const QString target = qEnvironmentVariable("KESTRIX_KILL_TARGET");
    const QString journalPath = qEnvironmentVariable("KESTRIX_KILL_JOURNAL");
    ASSERT_FALSE(source.isEmpty() || target.isEmpty() || journalPath.isEmpty());
    actions::TActionJournal journal(journalPath);
    actions::TItemSettings settings;
    actions::TItemExecutor executor(settings, &journal, actions::NewActionId());
    for (const QString& name : QDir(source).entryList(QDir::Files, QDir::Name))
        executor.Run(SeenItem(actions::TOperation::opMoveItem, source + u'/' + name, target));
}

TEST(KilledBatch, NoByteIsLostAndUndoCleansUp) {
    TScratchMount mount("size=64m");
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    // A busy machine can shift every kill to before or after the batch: go on until one lands midway.
    const int runs = 12;
    const int maxRuns = 60;
    qint64 batchMs = 0;
    int cutMidway = 0; // runs killed with files on both sides
    int run = 0;
    for (; run <= runs || (cutMidway == 0 && run <= maxRuns); ++run) {
        SCOPED_TRACE(run);
        TempTree tree;
        std::map<QString, QByteArray> originals;
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 40; ++i) {
            QByteArray content(static_cast<qsizetype>(random->bounded(1, 400000)), '\0');
            random->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
            const QString name = u"f%1.bin"_s.arg(i, 2, 10, QChar(u'0'));
            tree.write(u"src/"_s + name, content);
            originals[name] = content;
        }
        const QString target = mount.path(u"run%1"_s.arg(run));
        const QString journal = tree.path(u"actions.jsonl"_s);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTRIX_KILL_SOURCE"_s, tree.path(u"src"_s));
        env.insert(u"KESTRIX_KILL_TARGET"_s, target);
        env.insert(u"KESTRIX_KILL_JOURNAL"_s, journal);
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_also_run_disabled_tests"_s,
                     u"--gtest_filter=KilledBatch.DISABLED_ChildMovesEverything"_s});
        ASSERT_TRUE(child.waitForStarted());
        if (run == 0) { // the first run measures the batch, the others are killed within it
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
            batchMs = timer.elapsed();
        } else {
            QThread::msleep(static_cast<unsigned long>(random->bounded(std::max<qint64>(batchMs, 2))));
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
        }

        // Every file is complete at its old or its new place.
        int moved = 0;
        for (const auto& [name, content] : originals) {
            const bool atSource = ReadAll(tree.path(u"src/"_s + name)) == content;
            const bool atTarget = ReadAll(target + u'/' + name) == content;
            EXPECT_TRUE(atSource || atTarget) << name.toStdString();
            moved += atTarget && !atSource;
        }
        cutMidway += moved > 0 && moved < static_cast<int>(originals.size());
        // Undo settles the started item and brings every moved file back; nothing stays behind.
        const actions::TUndoReport report = actions::UndoLastAction(journal);
        EXPECT_EQ(report.Failed, 0);
        for (const auto& [name, content] : originals)
            EXPECT_EQ(ReadAll(tree.path(u"src/"_s + name)), content) << name.toStdString();
        EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << QDir(target)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                   .join(u' ')
                   .toStdString();
    }
    std::cout << "killed midway in " << cutMidway << " of " << run - 1 << " runs (batch " << batchMs
              << " ms)\n";
    EXPECT_GT(cutMidway, 0);
}

} // namespace
} // namespace kestrix::test
