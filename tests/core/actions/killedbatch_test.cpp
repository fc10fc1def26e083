#include "core/actions/actionsupport.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <set>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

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
        QElapsedTimer timer;
        timer.start();
        child.start(QStringLiteral(KESTRIX_ACTION_CHILD),
                    {u"move-all"_s, tree.path(u"src"_s), target, journal});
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

struct TDeleteRun {
    QProcess::ExitStatus Status = QProcess::NormalExit;
    qint64 Ms = 0;
};

// Runs the deleting child on `folder`; killed after `killAfterMs` when that is not negative.
TDeleteRun RunDeleteChild(const QString& folder, const QString& journal, const QString& killAt,
                          int killAfterMs) {
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    QStringList arguments{u"delete-all"_s, folder, journal};
    if (!killAt.isEmpty())
        arguments << killAt;
    child.start(QStringLiteral(KESTRIX_ACTION_CHILD), arguments);
    EXPECT_TRUE(child.waitForStarted());
    if (killAfterMs >= 0) {
        QThread::msleep(static_cast<unsigned long>(killAfterMs));
        child.kill();
    }
    EXPECT_TRUE(child.waitForFinished(60000));
    return {child.exitStatus(), timer.elapsed()};
}

// After a kill, every file is whole at its name, deleted with the journal saying so or having
// started it, or whole under the private name its journal records with its inode; nothing else is
// in the folder. Returns how many were deleted.
int CheckDeleteState(const QString& folder, const QString& journalPath,
                     const std::map<QString, QByteArray>& originals) {
    QString error;
    std::map<QByteArray, actions::TJournalEntry> startOf; // by source path
    for (const actions::TJournalEntry& e : actions::ReadJournal(journalPath, error))
        if (e.Event == u"start")
            startOf[e.Source] = e;
    std::set<QString> expected;
    int deleted = 0;
    for (const auto& [name, content] : originals) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + u'/' + name;
        if (ReadAll(path) == content) {
            expected.insert(name);
            continue;
        }
        EXPECT_TRUE(IsGone(path));
        const auto start = startOf.find(QFile::encodeName(path));
        EXPECT_NE(start, startOf.end()) << "gone without a start record";
        if (start == startOf.end())
            continue;
        EXPECT_FALSE(start->second.Hidden.isEmpty());
        const QString hidden = QFile::decodeName(start->second.Hidden);
        if (IsGone(hidden)) { // deleted under the private name its start record gave
            ++deleted;
            continue;
        }
        // Killed between the private name and the unlink: whole, the inode the journal names.
        EXPECT_EQ(ReadAll(hidden), content);
        const platform::TFileStamp stamp = StampOf(hidden);
        EXPECT_EQ(stamp.Ino, start->second.Ino);
        EXPECT_EQ(stamp.Dev, start->second.Dev);
        expected.insert(QFileInfo(hidden).fileName());
    }
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(std::set<QString>(left.begin(), left.end()), expected);
    return deleted;
}

std::map<QString, QByteArray> WriteFiles(const TempTree& tree, int count) {
    std::map<QString, QByteArray> originals;
    for (int i = 0; i < count; ++i) {
        const QString name = u"f%1.bin"_s.arg(i, 3, 10, QChar(u'0'));
        const QByteArray content = name.toUtf8().repeated(100 + i);
        tree.write(u"src/"_s + name, content);
        originals[name] = content;
    }
    return originals;
}

// Killed at a random moment of a permanent-delete batch, again and again.
TEST(KilledBatch, PermanentDeleteLeavesEveryFileWholeOrJournaled) {
    const int runs = 12;
    qint64 batchMs = 0;
    int cutMidway = 0;
    int run = 0;
    for (; run <= runs || (cutMidway == 0 && run <= 60); ++run) {
        SCOPED_TRACE(run);
        TempTree tree;
        const auto originals = WriteFiles(tree, 300);
        const QString journal = tree.path(u"actions.jsonl"_s);
        auto* random = QRandomGenerator::global();
        if (run == 0) {
            const TDeleteRun whole = RunDeleteChild(tree.path(u"src"_s), journal, {}, -1);
            ASSERT_EQ(whole.Status, QProcess::NormalExit);
            batchMs = whole.Ms;
            QString error;
            int done = 0;
            for (const actions::TJournalEntry& e : actions::ReadJournal(journal, error))
                done += e.Event == u"done";
            EXPECT_EQ(done, static_cast<int>(originals.size())) << "a finished batch journals every end";
        } else {
            RunDeleteChild(tree.path(u"src"_s), journal, {},
                           static_cast<int>(random->bounded(std::max<qint64>(batchMs, 2))));
        }
        const int deleted = CheckDeleteState(tree.path(u"src"_s), journal, originals);
        cutMidway += deleted > 0 && deleted < static_cast<int>(originals.size());
    }
    std::cout << "killed midway in " << cutMidway << " of " << run - 1 << " runs (batch " << batchMs
              << " ms)\n";
    EXPECT_GT(cutMidway, 0);
}

// Killed at each step of an item: before its start record, and holding its private name.
TEST(KilledBatch, PermanentDeleteKilledAtEachStep) {
    for (const char* killAt : {"checked:3", "hidden:3"}) {
        SCOPED_TRACE(killAt);
        TempTree tree;
        const auto originals = WriteFiles(tree, 5);
        const QString journal = tree.path(u"actions.jsonl"_s);
        const TDeleteRun killed =
            RunDeleteChild(tree.path(u"src"_s), journal, QString::fromLatin1(killAt), -1);
        EXPECT_EQ(killed.Status, QProcess::CrashExit);
        EXPECT_EQ(CheckDeleteState(tree.path(u"src"_s), journal, originals), 2);
        const QStringList left =
            QDir(tree.path(u"src"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(left.size(), 3);
        EXPECT_EQ(left.filter(u".hide"_s).size(), QByteArray(killAt).startsWith("hidden") ? 1 : 0);
    }
}

} // namespace
} // namespace kestrix::test
