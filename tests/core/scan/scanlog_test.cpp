#include "core/base/buildversion.h"
#include "core/scan/scanlog.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

using E = TLogEvent;

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        char pair[2];
        qToLittleEndian<char16_t>(c.unicode(), pair);
        bytes.append(pair, 2);
    }
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString ApplicationLine() {
    return u"\r\n14:05:09\tInfo          \tApplication\t["_s + QString::fromUtf8(KESTRIX_PRODUCT_NAME) +
           QString::asprintf(" %d.%d.%d.%d]", KESTRIX_VERSION_MAJOR, KESTRIX_VERSION_MINOR,
                             KESTRIX_VERSION_PATCH, KESTRIX_VERSION_TWEAK);
}

class ScanLogTest : public ::testing::Test {
protected:
    QDateTime Now{QDate(2011, 8, 3), QTime(14, 5, 9)};
    TScanLog Log{[this] {
        return Now;
    }};
    test::TempTree Tree;
    QString Folder = Tree.path(u"logs/day"_s);
    QString File = Folder + u"/2011-08-03.log"_s;
};

TEST_F(ScanLogTest, NewFileStartsWithMarkApplicationAndEmptyLine) {
    Log.OpenLog(Folder, BaseLogEventMask);
    EXPECT_EQ(Log.LogFileName(), File);
    Log.LogEvent(E::leScanStarted, QString(), QString());
    Log.LogFileEvent(E::leError, u"/data/"_s, u"a.txt"_s, u"Access denied: 00000005"_s);
    Log.CloseLog();

    const QByteArray bytes = ReadAll(File);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(bytes,
              Utf16Le(u"\uFEFF"_s + ApplicationLine() + u"\r\n"_s + u"\r\n14:05:09\tScan Started  \t\t"_s +
                      u"\r\n14:05:09\tError         \t/data/a.txt\t[Access denied: 00000005]"_s));
}

TEST_F(ScanLogTest, EventNamesArePaddedToFourteen) {
    const char* names[] = {"Scan Started  ", "Scan Finished ", "Info          ", "File Found    ",
                           "File Skipped  ", "Folder Scanned", "Folder Skipped", "File Renamed  ",
                           "File Moved    ", "File Deleted  ", "Error         "};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(LogEventName(static_cast<E>(i)), QString::fromUtf8(names[i]));
}

TEST_F(ScanLogTest, MaskFromTheSettings) {
    const struct {
        bool TLogEventSettings::*Key;
        int Bit;
    } keys[] = {{&TLogEventSettings::FileFound, 3},     {&TLogEventSettings::FileSkipped, 4},
                {&TLogEventSettings::FolderScanned, 5}, {&TLogEventSettings::FolderSkipped, 6},
                {&TLogEventSettings::FileRenamed, 7},   {&TLogEventSettings::FileMoved, 8},
                {&TLogEventSettings::FileDeleted, 9}};
    EXPECT_EQ(LogEventMask({}), 0x0407);
    TLogEventSettings all;
    for (const auto& k : keys) {
        TLogEventSettings one;
        one.*k.Key = true;
        all.*k.Key = true;
        EXPECT_EQ(LogEventMask(one), 0x0407 | (1 << k.Bit)) << k.Bit;
    }
    EXPECT_EQ(LogEventMask(all), 0x07FF);
}

TEST_F(ScanLogTest, WritesOnlyEventsInTheMask) {
    const struct {
        std::uint16_t Mask;
        QString Expected;
    } cases[] = {
        {BaseLogEventMask, u"0 1 2 10 "_s},
        {LogEventMask({.FolderSkipped = true, .FileDeleted = true}), u"0 1 2 6 9 10 "_s},
        {0xFFFF, u"0 1 2 3 4 5 6 7 8 9 10 "_s},
    };
    for (const auto& c : cases) {
        QFile::remove(File);
        Log.OpenLog(Folder, c.Mask);
        QString asked;
        for (int i = 0; i < 11; ++i) {
            if (Log.Logs(static_cast<E>(i)))
                asked += QString::number(i) + u' ';
            Log.LogEvent(static_cast<E>(i), QString::number(i), QString());
        }
        EXPECT_EQ(asked, c.Expected) << c.Mask;
        Log.CloseLog();

        // Subjects of the entries after the empty line that ends the opening.
        const QString text = QStringDecoder(QStringDecoder::Utf16LE)(ReadAll(File));
        QString written;
        for (const QString& line : text.section(u"\r\n\r\n"_s, 1).split(u"\r\n"_s, Qt::SkipEmptyParts))
            written += line.section(u'\t', 2, 2) + u' ';
        EXPECT_EQ(written, c.Expected) << c.Mask;
    }
}

TEST_F(ScanLogTest, EmptyDetailEndsWithTab) {
    Log.OpenLog(Folder, LogEventMask({.FolderScanned = true}));
    Log.LogEvent(E::leFolderScanned, u"/home/u/"_s, QString());
    Log.LogFileEvent(E::leFolderScanned, u"/home/"_s, u"v/"_s, u"x"_s);
    Log.CloseLog();
    EXPECT_TRUE(ReadAll(File).endsWith(Utf16Le(u"\r\n14:05:09\tFolder Scanned\t/home/u/\t"_s +
                                               u"\r\n14:05:09\tFolder Scanned\t/home/v/\t[x]"_s)));
}

TEST_F(ScanLogTest, SecondRunAppendsAfterAnEmptyLine) {
    Log.OpenLog(Folder, BaseLogEventMask);
    Log.LogEvent(E::leScanStarted, QString(), QString());
    Log.CloseLog();
    const QByteArray first = ReadAll(File);

    Now = Now.addSecs(61);
    Log.OpenLog(Folder + u'/', BaseLogEventMask);
    Log.LogEvent(E::leScanFinished, QString(), QString());
    Log.CloseLog();
    EXPECT_EQ(ReadAll(File), first + Utf16Le(u"\r\n\r\n14:06:10\tScan Finished \t\t"_s));
}

TEST_F(ScanLogTest, ClosedLogWritesNothing) {
    Log.LogEvent(E::leError, u"before"_s, u"open"_s);
    Log.OpenLog(Folder, BaseLogEventMask);
    Log.CloseLog();
    const QByteArray opened = ReadAll(File);
    Log.LogEvent(E::leError, u"after"_s, u"close"_s);
    EXPECT_FALSE(Log.IsOpen());
    EXPECT_FALSE(Log.Logs(E::leError));
    EXPECT_EQ(ReadAll(File), opened);

    // A zero mask closes the open log and opens nothing, not even the folder.
    Log.OpenLog(Folder, BaseLogEventMask);
    Log.OpenLog(Tree.path(u"other"_s), 0);
    Log.LogEvent(E::leError, u"after"_s, u"zero mask"_s);
    EXPECT_FALSE(Log.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(Tree.path(u"other"_s)));
    EXPECT_EQ(ReadAll(File), opened + Utf16Le(u"\r\n"_s));
}

TEST_F(ScanLogTest, KeepsTheFileOfTheDayItWasOpened) {
    Now = QDateTime(QDate(2011, 8, 3), QTime(23, 59, 59));
    Log.OpenLog(Folder, BaseLogEventMask);
    Now = QDateTime(QDate(2011, 8, 4), QTime(0, 0, 1));
    Log.LogEvent(E::leScanFinished, QString(), QString());
    Log.CloseLog();
    EXPECT_TRUE(ReadAll(File).endsWith(Utf16Le(u"\r\n00:00:01\tScan Finished \t\t"_s)));
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList{u"2011-08-03.log"_s});
}

TEST_F(ScanLogTest, AnotherWriterMakesOpenFail) {
    Log.OpenLog(Folder, BaseLogEventMask);
    TScanLog second([this] { return Now; });
    try {
        second.OpenLog(Folder, BaseLogEventMask);
        ADD_FAILURE() << "second writer opened the log";
    } catch (const ELogError& e) {
        EXPECT_NE(std::string(e.what()).find(File.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(second.IsOpen());
    Log.LogEvent(E::leError, u"still"_s, u"open"_s);
    Log.CloseLog();
    EXPECT_TRUE(ReadAll(File).endsWith(Utf16Le(u"\tstill\t[open]"_s)));

    second.OpenLog(Folder, BaseLogEventMask);
    EXPECT_TRUE(second.IsOpen());
}

TEST_F(ScanLogTest, FolderOrFileThatCannotBeMadeRaises) {
    const QString blocker = Tree.write(u"blocker"_s, "x");
    EXPECT_THROW(Log.OpenLog(blocker + u"/logs"_s, BaseLogEventMask), ELogError);
    EXPECT_THROW(Log.OpenLog(blocker, BaseLogEventMask), ELogError);
    Tree.mkdir(u"logs/day/2011-08-03.log"_s);
    EXPECT_THROW(Log.OpenLog(Folder, BaseLogEventMask), ELogError);
    EXPECT_FALSE(Log.IsOpen());
}

TEST(DeleteOldLogs, ByCreationTimeAndName) {
    test::TempTree tree;
    const QStringList removable = {u"2011-08-03.log"_s, u"abcd-ef-gh.log"_s};
    const QStringList kept = {u"notes.log"_s,          u"2011-08-03.txt"_s,     u"2011-8-3.log"_s,
                              u"2011-08-03.log.bak"_s, u"x2011-08-03.log"_s,    u"2011_08_03.log"_s,
                              u"sub/2011-08-05.log"_s, u"2011-08-04.log/keep"_s};
    for (const QString& name : removable + kept)
        tree.write(name, "log");
    tree.symlink(tree.path(u"notes.log"_s), u"2011-08-06.log"_s);
    const auto exists = [&](const QString& name) {
        return QFileInfo(tree.path(name)).exists();
    };

    const QDateTime now = QDateTime::currentDateTime();
    DeleteOldLogs(tree.path(), 7, now.addDays(6));
    for (const QString& name : removable + kept)
        EXPECT_TRUE(exists(name)) << name.toStdString();

    DeleteOldLogs(tree.path(), 7, now.addDays(8));
    for (const QString& name : removable)
        EXPECT_FALSE(exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(exists(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(tree.path(u"2011-08-06.log"_s)).isSymLink());

    EXPECT_NO_THROW(DeleteOldLogs(tree.path(u"missing"_s), 7, now.addDays(8)));
}

} // namespace
} // namespace kestrix
