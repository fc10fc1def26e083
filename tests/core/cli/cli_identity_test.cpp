/*
 * Runs kestrix-cli scan as a child process with an empty settings file and HOME of its own, and
 * checks how it handles one folder reached by two paths, a low open-file limit, and folders it
 * cannot open. Run puts --settings and --no-skip-temp-files after the subcommand and, given a
 * descriptor limit, starts the program through a shell that lowers that limit first.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct Result {
    // Stays -1 if never set; Run gives -2 when the program did not exit normally.
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// kestrix-cli with a settings file of its own, optionally under a lower descriptor limit.
class CliIdentityTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;

    void SetUp() override { home.write(u"Kestrix.ini"_s, ""); } // the built-in settings

    Result Run(QStringList args, int descriptorLimit = 0) {
        args.insert(1, u"--settings"_s);
        args.insert(2, home.path(u"Kestrix.ini"_s));
        args.insert(3, u"--no-skip-temp-files"_s);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        p.setProcessEnvironment(env);
        const QString cli = QString::fromUtf8(KESTRIX_CLI_PATH);
        // With sh -c the word after the script becomes $0 and the rest $@, so the shell lowers the
        // open-file limit and then execs the program with the same arguments.
        if (descriptorLimit > 0)
            p.start(u"/bin/sh"_s,
                    QStringList{u"-c"_s, u"ulimit -n %1 && exec \"$0\" \"$@\""_s.arg(descriptorLimit), cli} +
                        args);
        else
            p.start(cli, args);
        // Waits at most 120000 ms, two minutes, for the program.
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(CliIdentityTest, TheSecondPathOfAFolderIsNamedOnStderr) {
    tree.write(u"x/data/u"_s, "the only copy");
    // y is a symlink to x, so y/data and x/data are one folder; the second path is named on stderr
    // and skipped, and with one file there is no group.
    tree.symlink(tree.path(u"x"_s), u"y"_s);
    const Result r = Run({u"scan"_s, tree.path(u"x/data"_s), tree.path(u"y/data"_s)});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(u"\"%1/\" is not searched (Same folder as %2/)"_s.arg(tree.path(u"y/data"_s),
                                                                                     tree.path(u"x/data"_s))))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("Groups: 0\n")) << r.Out.constData();
}

// A shortage of descriptors is not an unreadable file: every duplicate stays in its group.
TEST_F(CliIdentityTest, FewDescriptorsLoseNoDuplicate) {
    // 150 files of one content spread over folders d0 to d6 by i % 7; 40 descriptors and 4 threads
    // are far fewer than the files, yet both modes must give one group of 150 and no errors.
    for (int i = 0; i < 150; ++i)
        tree.write(u"d%1/copy"_s.arg(i % 7) + QString::number(i), "one content, 150 copies");
    for (const char16_t* mode : {u"bytes", u"crc32"}) {
        const Result r = Run({u"scan"_s, u"--mode"_s, QString::fromUtf16(mode), u"--threads"_s, u"4"_s,
                              u"--format"_s, u"json"_s, tree.path()},
                             40);
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QJsonDocument doc = QJsonDocument::fromJson(r.Out);
        const QJsonArray groups = doc[u"groups"_s].toArray();
        ASSERT_EQ(groups.size(), 1) << r.Out.constData();
        EXPECT_EQ(groups[0][u"files"_s].toArray().size(), 150) << QString::fromUtf16(mode).toStdString();
        EXPECT_TRUE(doc[u"errors"_s].toArray().isEmpty()) << r.Out.constData();
    }
}

// What could not be read is counted in the text and listed in JSON.
TEST_F(CliIdentityTest, FoldersAndFilesNotReadAreReported) {
    tree.write(u"a/f"_s, "x");
    const Result clean = Run({u"scan"_s, tree.path()});
    EXPECT_TRUE(clean.Out.contains("Folders not read: 0\nFiles not read: 0\n")) << clean.Out.constData();

    // A list file naming a file whose folder path is too long to open at once: not read, and said.
    const QString tooLong = tree.path(QString(5000, u'n') + u"/f"_s);
    const QString list =
        tree.write(u"list.txt"_s, tree.path(u"a/f"_s).toUtf8() + "\n" + tooLong.toUtf8() + "\n");
    const Result text = Run({u"scan"_s, u"--list-file"_s, list});
    EXPECT_TRUE(text.Out.contains("Folders not read: 1\n")) << text.Out.constData();
    const Result listed = Run({u"scan"_s, u"--list-file"_s, list, u"--format"_s, u"json"_s});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(listed.Out);
    EXPECT_EQ(doc[u"totals"_s][u"foldersNotRead"_s].toInt(), 1);
    const QJsonArray errors = doc[u"errors"_s].toArray();
    ASSERT_EQ(errors.size(), 1) << listed.Out.constData();
    EXPECT_EQ(errors[0][u"kind"_s].toString(), u"folder not read"_s);
    // The error names the folder with its trailing slash: chopped(1) drops only the final f of
    // tooLong.
    EXPECT_EQ(errors[0][u"path"_s].toString(), tooLong.chopped(1));
    EXPECT_EQ(errors[0][u"reason"_s].toString(), u"File name too long"_s);
}

} // namespace
} // namespace kestrix::test
