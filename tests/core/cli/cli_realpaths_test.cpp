// Folders the user names through a symbolic link: the move target and the search roots are
// resolved to their real paths once, at the start, and acted on by those.

#include "core/actions/actionsupport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

struct TCliRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

class CliRealPathsTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree home;

    void SetUp() override { home.write(u"Kestrix.ini"_s, ""); }

    TCliRun Run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_DATA_HOME"_s, home.path(u"data"_s));
        p.setProcessEnvironment(env);
        p.start(
            QString::fromUtf8(KESTRIX_CLI_PATH),
            QStringList{u"scan"_s, u"--settings"_s, home.path(u"Kestrix.ini"_s), u"--no-skip-temp-files"_s} +
                args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

// The target is named through a link to it and through a link above it, once existing and once
// still to be made: every file arrives in the real folder, nothing stops the batch.
TEST_F(CliRealPathsTest, AMoveTargetThroughALinkIsItsRealFolder) {
    const TempTree targets;
    targets.mkdir(u"real/in"_s);
    targets.symlink(targets.path(u"real"_s), u"above"_s);
    targets.symlink(targets.path(u"real/in"_s), u"to-in"_s);
    struct TCase {
        QString Typed;
        QString Real;
    };
    const TCase cases[] = {
        {targets.path(u"to-in"_s), targets.path(u"real/in"_s)},
        {targets.path(u"above/new/deeper"_s), targets.path(u"real/new/deeper"_s)},
    };
    int round = 0;
    for (const TCase& c : cases) {
        // Two groups each time: the selection rules leave shorter lists alone.
        const QStringList names = {u"f%1.txt"_s.arg(round), u"g%1.txt"_s.arg(round)};
        ++round;
        for (const QString& name : names) {
            tree.write(u"keep/"_s + name, name.toUtf8(), 1'600'000'000);
            tree.write(u"dup/"_s + name, name.toUtf8(), 1'700'000'000);
        }
        const TCliRun r =
            Run({u"--select"_s, u"oldest"_s, u"--action"_s, u"move:"_s + c.Typed, u"--apply"_s, tree.path()});
        EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains(u"2 of 2 files were moved"_s)) << r.Out.toStdString();
        for (const QString& name : names) {
            EXPECT_EQ(ReadAll(c.Real + u'/' + name), name.toUtf8()) << c.Typed.toStdString();
            EXPECT_TRUE(IsGone(tree.path(u"dup/"_s + name)));
            EXPECT_EQ(ReadAll(tree.path(u"keep/"_s + name)), name.toUtf8());
        }
    }
    EXPECT_EQ(ReadAll(targets.path(u"above"_s)), "<symlink>") << "the links stay as they were";
}

// A root below a linked folder (/home a link to /var/home): the results carry the real path and
// a content-mode action finds the kept copy unchanged.
TEST_F(CliRealPathsTest, ARootBelowALinkedFolderIsActedOnInContentMode) {
    tree.write(u"var/home/u/keep/a.txt"_s, "hello", 1'600'000'000);
    tree.write(u"var/home/u/dup/a.txt"_s, "hello", 1'700'000'000);
    tree.write(u"var/home/u/keep/w.txt"_s, "world", 1'600'000'000);
    tree.write(u"var/home/u/dup/w.txt"_s, "world", 1'700'000'000);
    tree.symlink(tree.path(u"var/home"_s), u"home"_s);
    const QString typedRoot = tree.path(u"home/u"_s);
    for (const char16_t* mode : {u"bytes", u"crc32"}) {
        const TCliRun plan = Run({u"--mode"_s, QString::fromUtf16(mode), u"--select"_s, u"oldest"_s,
                                  u"--action"_s, u"trash"_s, typedRoot});
        EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
        EXPECT_TRUE(plan.Out.contains(u"trash  "_s + tree.path(u"var/home/u/dup/a.txt"_s)))
            << plan.Out.toStdString();
    }
    const TCliRun r = Run({u"--mode"_s, u"bytes"_s, u"--select"_s, u"oldest"_s, u"--action"_s, u"delete"_s,
                           u"--apply"_s, typedRoot});
    EXPECT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(u"2 of 2 files were deleted."_s)) << r.Out.toStdString();
    EXPECT_TRUE(IsGone(tree.path(u"var/home/u/dup/a.txt"_s)));
    EXPECT_TRUE(IsGone(tree.path(u"var/home/u/dup/w.txt"_s)));
    EXPECT_EQ(ReadAll(tree.path(u"var/home/u/keep/a.txt"_s)), "hello");
    EXPECT_EQ(ReadAll(tree.path(u"var/home/u/keep/w.txt"_s)), "world");
}

// A root that is itself a link is still never followed; a second path to a root's folder is
// still named as such.
TEST_F(CliRealPathsTest, ALinkAsTheRootItselfIsStillPassedOver) {
    tree.write(u"real/a.txt"_s, "hello");
    tree.write(u"real/b.txt"_s, "hello");
    tree.symlink(tree.path(u"real"_s), u"link"_s);
    const TCliRun r = Run({tree.path(u"link"_s)});
    EXPECT_TRUE(r.Err.contains(u"is not searched (Symbolic Link)"_s)) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(u"Groups: 0\n"_s)) << r.Out.toStdString();
}

} // namespace
} // namespace kestrix::test
