/*
 * Runs the command-line scan on generated duplicates and checks the group output. Text must be
 * identical for any thread count and I/O depth, JSON must serve scripts, CSV rows must match
 * exactly, and bad format, thread and I/O-depth values must be refused. MakeTree writes random
 * contents from a fixed seed, so every run sees the same files, and TearDown removes the one name
 * that is not UTF-8.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <random>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct CliRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

class CliOutputTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;
    // Path bytes of the file whose name is not UTF-8, set by MakeTree; empty when a test builds no
    // such file.
    QByteArray badName; // QTemporaryDir cannot remove a name that is not UTF-8

    void TearDown() override {
        if (!badName.isEmpty())
            ::unlink(badName.constData());
    }

    // The empty settings file is written on the first run only; each run waits up to two minutes.
    CliRun Run(const QStringList& args) {
        if (!QFile::exists(home.path(u"Kestrix.ini"_s)))
            home.write(u"Kestrix.ini"_s, {});
        QProcess p;
        p.start(
            QString::fromUtf8(KESTRIX_CLI_PATH),
            QStringList{u"scan"_s, u"--settings"_s, home.path(u"Kestrix.ini"_s), u"--no-skip-temp-files"_s} +
                args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Duplicates in several sizes, some above one block, and one file whose name is not UTF-8.
    void MakeTree() {
        // Seed 3 fixes the contents. Content s is 70000 + s bytes when s is a multiple of 3 (0, 3,
        // 6, 9) and 100 + s otherwise, with 2 + s % 3 copies in folders d0, d1 and so on. Four
        // contents each with 2, 3 and 4 copies make 36 files in 12 groups.
        std::mt19937 gen(3);
        for (int s = 0; s < 12; ++s) {
            QByteArray data(s % 3 == 0 ? 70000 + s : 100 + s, Qt::Uninitialized);
            for (char& c : data)
                c = static_cast<char>(gen());
            for (int copy = 0; copy < 2 + s % 3; ++copy)
                tree.write(u"d%1/f%2.bin"_s.arg(copy).arg(s), data);
        }
        // Two files holding "same bytes" form group 13 and bring the count to 38. One name has a
        // double quote, backslash, tab and é; the other has a byte that is not UTF-8 and is
        // written with fopen on raw bytes.
        tree.write(u"q\"uo\\te\t\u00e9.bin"_s, "same bytes");
        badName = QFile::encodeName(tree.path()) + "/caf\xE9.bin";
        std::FILE* raw = std::fopen(badName.constData(), "wb");
        ASSERT_NE(raw, nullptr);
        std::fputs("same bytes", raw);
        std::fclose(raw);
    }
};

// In both crc32 and bytes mode, standard output must match for 1 or 3 threads, for I/O depth 1 or
// 64 and for the defaults.
TEST_F(CliOutputTest, SameOutputOnOneThreadAndOnMany) {
    MakeTree();
    for (const char16_t* mode : {u"crc32", u"bytes"}) {
        const CliRun one = Run({u"--mode"_s, QString::fromUtf16(mode), u"--threads"_s, u"1"_s, tree.path()});
        const CliRun many = Run({u"--mode"_s, QString::fromUtf16(mode), u"--threads"_s, u"3"_s, tree.path()});
        const CliRun listOrder =
            Run({u"--mode"_s, QString::fromUtf16(mode), u"--io-depth"_s, u"1"_s, tree.path()});
        const CliRun deep =
            Run({u"--mode"_s, QString::fromUtf16(mode), u"--io-depth"_s, u"64"_s, tree.path()});
        const CliRun byDefault = Run({u"--mode"_s, QString::fromUtf16(mode), tree.path()});
        ASSERT_EQ(one.ExitCode, 0) << one.Err.toStdString();
        EXPECT_TRUE(one.Out.contains("Groups: 13\n")) << one.Out.constData();
        EXPECT_EQ(many.Out, one.Out);
        EXPECT_EQ(byDefault.Out, one.Out);
        EXPECT_EQ(listOrder.Out, one.Out);
        EXPECT_EQ(deep.Out, one.Out);
    }
}

// The JSON object carries groups and totals; a script reads every path back to the file's bytes,
// also of names with quotes, control characters and bytes that are not UTF-8.
TEST_F(CliOutputTest, JsonForScripts) {
    MakeTree();
    const CliRun r = Run({u"--mode"_s, u"crc32"_s, u"--format"_s, u"json"_s, tree.path()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.Out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << r.Out.constData();
    const QJsonArray groups = doc[u"groups"_s].toArray();
    ASSERT_EQ(groups.size(), 13);
    // The first group holds the largest content, 70009 bytes (s = 9), and its crc32 is 8
    // characters long.
    EXPECT_EQ(groups[0][u"group"_s].toInt(), 1);
    EXPECT_EQ(groups[0][u"size"_s].toInt(), 70009);
    EXPECT_EQ(groups[0][u"crc32"_s].toString().size(), 8);
    const QJsonObject totals = doc[u"totals"_s].toObject();
    // 38 files in 13 groups leave 38 − 13 = 25 duplicates.
    EXPECT_EQ(totals[u"filesScanned"_s].toInt(), 38);
    EXPECT_EQ(totals[u"groups"_s].toInt(), 13);
    EXPECT_EQ(totals[u"duplicates"_s].toInt(), 38 - 13);
    EXPECT_GT(totals[u"originalBytes"_s].toInteger(), 0);
    EXPECT_GT(totals[u"duplicateBytes"_s].toInteger(), totals[u"originalBytes"_s].toInteger());

    // The script turns each path back into bytes with os.fsencode, checks that the file exists and
    // that its inode matches the "inode" field, and prints how many paths hold the non-UTF-8 name.
    // Printing 1 means that name came through intact. Without python3 the rest of the test is
    // skipped.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 to read the JSON as a script would";
    QProcess p;
    p.start(python, {u"-c"_s, u"import json, os, sys\n"
                              "d = json.load(sys.stdin)\n"
                              "paths = [os.fsencode(f['path']) for g in d['groups'] for f in g['files']]\n"
                              "assert all(os.stat(os.fsencode(f['path'])).st_ino == f['inode'] for g in "
                              "d['groups'] for f in g['files'])\n"
                              "assert all(os.path.isfile(p) for p in paths), paths\n"
                              "print(sum(1 for p in paths if b'caf\\xe9.bin' in p))\n"_s});
    p.write(r.Out);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("1"));

    // In name mode the first group's crc32 is null, and that group holds two files.
    const CliRun name = Run({u"--mode"_s, u"name"_s, u"--format"_s, u"json"_s, tree.path()});
    const QJsonDocument nameDoc = QJsonDocument::fromJson(name.Out);
    ASSERT_FALSE(nameDoc[u"groups"_s].toArray().isEmpty());
    EXPECT_TRUE(nameDoc[u"groups"_s][0][u"crc32"_s].isNull());
    EXPECT_EQ(nameDoc[u"groups"_s][0][u"files"_s].toArray().size(), 2);
}

// Both files hold "xyz" and form one group of 3 bytes. In bytes mode crc32 is left empty, a name
// with a comma is wrapped in double quotes, rows end in CRLF and selected is 0 without a rule.
TEST_F(CliOutputTest, CsvRowsAndFormatErrors) {
    tree.write(u"a"_s, "xyz");
    tree.write(u"b,c"_s, "xyz");
    const CliRun r = Run({u"--mode"_s, u"bytes"_s, u"--format"_s, u"csv"_s, tree.path()});
    ASSERT_EQ(r.ExitCode, 0);
    const QByteArray root = QFile::encodeName(tree.path());
    EXPECT_EQ(r.Out,
              "group,size,crc32,path,selected\r\n1,3,," + root + "/a,0\r\n1,3,,\"" + root + "/b,c\",0\r\n");
    // An unknown format, zero or non-numeric threads, and an I/O depth of 0 or 257 are all usage
    // errors with exit code 2.
    EXPECT_EQ(Run({u"--format"_s, u"xml"_s, tree.path()}).ExitCode, 2);
    EXPECT_EQ(Run({u"--threads"_s, u"0"_s, tree.path()}).ExitCode, 2);
    EXPECT_EQ(Run({u"--threads"_s, u"two"_s, tree.path()}).ExitCode, 2);
    EXPECT_EQ(Run({u"--io-depth"_s, u"0"_s, tree.path()}).ExitCode, 2);
    EXPECT_EQ(Run({u"--io-depth"_s, u"257"_s, tree.path()}).ExitCode, 2);
}

} // namespace
} // namespace kestrix::test
