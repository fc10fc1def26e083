#include "core/compare/crc32.h"
#include "core/tools/crccolumns.h"
#include "core/tools/crcthread.h"
#include "support/tempdir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <QFile>
#include <set>
#include <system_error>
#include <thread>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// Collects what the worker reports and lets the test wait for it.
struct Reports {
    std::mutex Lock;
    std::condition_variable Changed;
    std::multiset<int> Done;
    QString Error;

    TCRCThread::TEvents Events() {
        return {[this](int index) {
                    std::lock_guard lock(Lock);
                    Done.insert(index);
                    Changed.notify_all();
                },
                nullptr,
                [this](const QString& e) {
                    std::lock_guard lock(Lock);
                    Error = e;
                    Changed.notify_all();
                }};
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(20), [&] { return Done.size() >= count; });
    }
};

QString Hex(std::uint32_t crc) {
    return u"%1"_s.arg(crc, 8, 16, QChar(u'0')).toUpper();
}

TEST(CRCThread, ChecksumsOfEveryKindOfEntryInListOrder) {
    test::TempTree tree;
    struct Case {
        QString Path;
        const char* Expected;
    };
    const std::vector<Case> cases{
        {tree.write(u"empty"_s, QByteArray()), "00000000"},
        {tree.write(u"digits"_s, "123456789"), "CBF43926"},
        {tree.write(u"digits again"_s, "123456789"), "CBF43926"},
        {tree.writeSized(u"three blocks"_s, 3 * (1 << 20) + 17, 'a'),
         nullptr}, // checked against the table CRC
        {tree.mkdir(u"folder"_s), "FFFFFFFF"},
        {tree.fifo(u"fifo"_s), "FFFFFFFF"},
        {tree.symlink(tree.path(u"digits"_s), u"link"_s), "FFFFFFFF"},
    };
    TCRCFiles files;
    for (const Case& c : cases)
        files.Add(TCRCFileObject(c.Path));
    files.Add(TCRCFileObject(cases[1].Path)); // the same file twice: two rows, one checksum

    Reports reports;
    TCRCThread worker(files, reports.Events());
    ASSERT_TRUE(reports.WaitFor(cases.size() + 1));
    EXPECT_EQ(reports.Error, QString());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Path.toStdString());
        const TCRCFileObject file = files.At(static_cast<int>(i));
        EXPECT_TRUE(file.CRCCalculated);
        if (cases[i].Expected != nullptr) {
            EXPECT_EQ(Hex(file.CRC), QString::fromLatin1(cases[i].Expected));
        } else {
            QFile f(cases[i].Path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            std::uint32_t reference = Crc32Preset;
            for (qsizetype p = 0; p < bytes.size(); p += 65521)
                UpdateCrc32(bytes.constData() + p,
                            static_cast<std::uint16_t>(std::min<qsizetype>(65521, bytes.size() - p)),
                            reference);
            EXPECT_EQ(file.CRC, ~reference);
        }
    }
    EXPECT_EQ(files.At(static_cast<int>(cases.size())).CRC, 0xCBF43926u);
}

TEST(CRCThread, AFileRemovedWhileQueuedShowsFFFFFFFFAndLaterFilesAreDone) {
    test::TempTree tree;
    TCRCFiles files;
    files.Add(TCRCFileObject(tree.write(u"gone"_s, "soon removed")));
    ASSERT_TRUE(QFile::remove(tree.path(u"gone"_s)));
    Reports reports;
    TCRCThread worker(files, reports.Events());
    files.Add(TCRCFileObject(tree.write(u"later"_s, "123456789"))); // picked up while it runs
    ASSERT_TRUE(reports.WaitFor(2));
    EXPECT_EQ(files.At(0).CRC, 0xFFFFFFFFu);
    EXPECT_EQ(files.At(1).CRC, 0xCBF43926u);
    EXPECT_TRUE(worker.Running()); // idles until stopped
}

TEST(CRCThread, AMissingNameMakesNoEntry) {
    test::TempTree tree;
    EXPECT_THROW(TCRCFileObject(tree.path(u"nothing here"_s)), std::system_error);
}

TEST(CRCThread, ClearWhileALargeFileIsReadReportsNothingMore) {
    test::TempTree tree;
    TCRCFiles files;
    files.Add(TCRCFileObject(tree.writeSized(u"large"_s, 8 << 20, 'q')));
    files.Add(TCRCFileObject(tree.write(u"small"_s, "123456789")));
    std::atomic<int> progressCalls{0};
    std::atomic<int> doneCalls{0};
    std::atomic<bool> inBlock{false};
    std::atomic<bool> stopAsked{false};
    auto worker =
        std::make_unique<TCRCThread>(files, TCRCThread::TEvents{[&](int) { ++doneCalls; },
                                                                [&](int, std::int64_t, std::int64_t) {
                                                                    ++progressCalls;
                                                                    inBlock = true;
                                                                    while (!stopAsked)
                                                                        std::this_thread::yield();
                                                                },
                                                                nullptr});
    // The window's Clear: ask for the stop while the first block of the large file is done.
    while (!inBlock)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    worker->RequestStop();
    stopAsked = true;
    worker->Wait();
    EXPECT_FALSE(worker->Running());
    files.Clear();
    worker.reset();
    EXPECT_EQ(files.Count(), 0);
    EXPECT_EQ(progressCalls.load(), 1); // it read no block after the stop
    EXPECT_EQ(doneCalls.load(), 0);
}

TEST(CRCColumns, LayoutTextsAndCells) {
    struct Case {
        QString Text;
        std::optional<TCRCLayout> Expected;
    };
    const Case cases[] = {
        {u"1:80,0:100"_s, TCRCLayout{{1, 80}, {0, 100}}},
        {u"0:100,9:40,5:120"_s, TCRCLayout{{0, 100}, {5, 120}}},
        {u"9:40"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"0:abc"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCRCLayout(c.Text), c.Expected) << c.Text.toStdString();
    EXPECT_EQ(CRCLayoutText(DefaultCRCLayout()), u"0:100,1:80,2:120,3:120,4:50,5:120"_s);

    test::TempTree tree;
    TCRCFileObject file(tree.write(u"sub/a.txt"_s, "123456789"));
    EXPECT_EQ(CRCCellText(file, TCRCColumn::colCRC), QString()); // not yet calculated
    file.CRC = 0xCBF43926u;
    file.CRCCalculated = true;
    EXPECT_EQ(CRCCellText(file, TCRCColumn::colFileName), u"a.txt"_s);
    EXPECT_EQ(CRCCellText(file, TCRCColumn::colPath), tree.path(u"sub/"_s));
    EXPECT_EQ(CRCRowsText({file, file}, {{1, 80}, {0, 100}}), u"CBF43926\ta.txt\nCBF43926\ta.txt\n"_s);
}

} // namespace
} // namespace kestrix
