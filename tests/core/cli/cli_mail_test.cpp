/*
 * Runs the kestrix-cli mail subcommand on a Maildir tree built in SetUp and checks its output
 * formats, its trash and move actions, the journal and undo of applied actions, unreadable folders
 * and messages, and its answers to bad arguments. SetUp puts one message in both the root folder
 * and the Work subfolder, plus one other message, so a scan of the whole store finds one group of
 * two. Run prepends the subcommand, appends the settings option and points XDG_DATA_HOME into the
 * tree, where the action journal is kept.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct TMailRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

class CliMailTest : public ::testing::Test {
protected:
    TempTree tree;
    // Initialised from tree, so tree must stay declared before it.
    QString Maildir = tree.path(u"Mail"_s);

    void SetUp() override {
        for (const char16_t* d :
             {u"Mail/cur", u"Mail/new", u"Mail/tmp", u"Mail/.Work/cur", u"Mail/.Work/new"})
            tree.mkdir(QString::fromUtf16(d));
        // The From name is an encoded word, which the CSV check expects back as Jörg.
        const QByteArray mail =
            "From: =?UTF-8?Q?J=C3=B6rg?= <j@x>\r\nTo: Bob <b@x>\r\nSubject: Hi, all\r\n\r\nBody\r\n";
        tree.write(u"Mail/cur/1.a:2,S"_s, mail, 1'600'000'000);
        tree.write(u"Mail/.Work/cur/2.b:2,"_s, mail, 1'600'000'100);
        // A lone message in new, with no copy, is scanned but joins no group.
        tree.write(u"Mail/new/3.c"_s, "From: x@y\r\nSubject: alone\r\n\r\nz\r\n");
        tree.write(u"Kestrix.ini"_s, ""); // the built-in settings
    }

    TMailRun Run(QStringList args) {
        args.prepend(u"mail"_s);
        // Settings go last, after the test's own arguments, so the empty case of BadInputIsNamed
        // becomes just mail --settings FILE.
        args << u"--settings"_s << tree.path(u"Kestrix.ini"_s);
        QProcess p;
        // Journal and action lock in a data folder of the test's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, tree.path(u"data"_s));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH), args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

// Without --password-file the password comes from the desktop keyring; with none in reach (no
// session bus here) the command says so and names the way out, and nothing is scanned.
TEST_F(CliMailTest, ImapWithoutPasswordFileAndNoKeyringFailsClearly) {
    // The old value is saved and restored because Run copies this process's environment into the
    // child, which is meant to find no session bus.
    const bool hadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const TMailRun run = Run({u"--imap"_s, u"ann@127.0.0.1:1"_s, u"--starttls"_s});
    hadBus ? qputenv("DBUS_SESSION_BUS_ADDRESS", bus) : qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(u"keyring"_s) && run.Err.contains(u"--password-file"_s))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
}

TEST_F(CliMailTest, FormatsListTheGroup) {
    const TMailRun csv = Run({u"--maildir"_s, Maildir, u"--format"_s, u"csv"_s});
    EXPECT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
    EXPECT_EQ(csv.Out.count(u'\n'), 3) << csv.Out.toStdString();
    EXPECT_TRUE(csv.Out.contains(u"1,Mail\\Work\\,"_s) &&
                csv.Out.contains(u",Jörg,Bob,\"Hi, all\",76,.Work/2.b"_s))
        << csv.Out.toStdString();
    const TMailRun json =
        Run({u"--maildir"_s, Maildir, u"--format"_s, u"json"_s, u"--fields"_s, u"subject"_s});
    EXPECT_TRUE(json.Out.contains(u"\"emailsScanned\": 3, \"groups\": 1, \"duplicates\": 1"_s))
        << json.Out.toStdString();
    // --folder limits the scan to Mail\Work, which holds one message.
    const TMailRun text = Run({u"--maildir"_s, Maildir, u"--folder"_s, u"Mail\\Work"_s});
    EXPECT_TRUE(text.Out.contains(u"E-mails scanned: 1\n"_s)) << text.Out.toStdString();
}

TEST_F(CliMailTest, ActionIsADryRunUntilApplied) {
    // Without --apply the trash action only reports what it would do, and the file stays.
    const TMailRun dry = Run({u"--maildir"_s, Maildir, u"--action"_s, u"trash"_s});
    EXPECT_EQ(dry.ExitCode, 0);
    EXPECT_TRUE(dry.Out.contains(u"Dry run: 1 e-mail(s)"_s)) << dry.Out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/.Work/cur/2.b:2,"_s));
    const TMailRun applied = Run({u"--maildir"_s, Maildir, u"--action"_s, u"trash"_s, u"--apply"_s});
    EXPECT_EQ(applied.ExitCode, 0) << applied.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/.Trash/cur/2.b:2,"_s)); // the newer one; the oldest is kept
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/cur/1.a:2,S"_s));
}

// An applied action is journaled where the window journals its own e-mail actions, each e-mail's
// line before it moves; --undo puts it back. A journal that cannot be written stops the action
// before any e-mail is touched.
TEST_F(CliMailTest, AppliedActionIsJournaledAndUndone) {
    const QString journal = tree.path(u"data/Kestrix/mailactions.jsonl"_s);
    const TMailRun applied = Run({u"--maildir"_s, Maildir, u"--action"_s, u"trash"_s, u"--apply"_s});
    ASSERT_EQ(applied.ExitCode, 0) << applied.Err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(Maildir + u"/.Trash/cur/2.b:2,"_s));
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // A begin line, an intent line written before the move, and a done line naming where the
    // message went.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(R"("Event":"begin")") && lines[0].contains(R"("Kind":"delete")"));
    EXPECT_TRUE(lines[1].contains(R"("Event":"intent")") && lines[1].contains(R"("Item":".Work/2.b")"));
    EXPECT_TRUE(lines[2].contains(R"("Event":"done")") && lines[2].contains(R"("Now":".Trash/2.b")"));

    // Asked of another store, undo refuses and keeps the action for the right one.
    tree.mkdir(u"Other/cur"_s);
    // Undo asked of another store exits 1 and names the journaled store, keeping the entry for it.
    const TMailRun elsewhere = Run({u"--maildir"_s, tree.path(u"Other"_s), u"--undo"_s});
    EXPECT_EQ(elsewhere.ExitCode, 1);
    EXPECT_TRUE(elsewhere.Err.contains(u"name that store"_s) && elsewhere.Err.contains(Maildir))
        << elsewhere.Err.toStdString();
    const TMailRun undo = Run({u"--maildir"_s, Maildir, u"--undo"_s});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Err.toStdString();
    EXPECT_TRUE(undo.Out.contains(u"1 of 1 e-mail was put back."_s)) << undo.Out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/.Work/cur/2.b:2,"_s));
    EXPECT_FALSE(QFileInfo::exists(Maildir + u"/.Trash/cur/2.b:2,"_s));
    const TMailRun again = Run({u"--maildir"_s, Maildir, u"--undo"_s});
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_EQ(again.Out, u"There is nothing to undo.\n"_s);

    // No journal, no action: its place is taken by a folder.
    ASSERT_TRUE(QFile::remove(journal));
    // A folder at the journal's path makes it unwritable, so the applied action exits 1 before
    // moving anything and both messages stay.
    tree.mkdir(u"data/Kestrix/mailactions.jsonl"_s);
    const TMailRun refused = Run({u"--maildir"_s, Maildir, u"--action"_s, u"trash"_s, u"--apply"_s});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains(u"Cannot write the e-mail action journal"_s))
        << refused.Err.toStdString();
    EXPECT_TRUE(refused.Out.contains(u"0 of 1 e-mail was deleted."_s)) << refused.Out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/.Work/cur/2.b:2,"_s));
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/cur/1.a:2,S"_s));
}

// Run as another user, a folder and a message of the root's mode 0700 and 0600 cannot be read:
// each is named, counted, and the rest of the scan stands.
TEST_F(CliMailTest, FolderAndMessageNotReadAsAnotherUserAreNamedAndTheScanGoesOn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    tree.mkdir(u"Mail/.Private/cur"_s);
    tree.write(u"Mail/.Private/cur/4.p:2,"_s, "From: p@x\r\nSubject: private\r\n\r\np\r\n");
    const QString secret = tree.write(u"Mail/cur/5.s:2,"_s, "From: s@x\r\nSubject: secret\r\n\r\ns\r\n");
    // Modes 0700 and 0600 shut the other user out of the root-owned folder and file, while 0755 on
    // the tree's root lets it reach the rest.
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path(u"Mail/.Private"_s)).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path({})).constData(), 0755), 0);
    QProcess p;
    p.start(u"setpriv"_s, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                           QString::fromUtf8(KESTRIX_CLI_PATH), u"mail"_s, u"--maildir"_s, Maildir,
                           u"--format"_s, u"json"_s, u"--settings"_s, tree.path(u"Kestrix.ini"_s)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // The three readable messages are still scanned and grouped; the private folder and the secret
    // file are each counted once.
    EXPECT_TRUE(out.contains(u"\"emailsScanned\": 3, \"groups\": 1"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"\"foldersNotRead\": 1, \"messagesNotRead\": 1"_s)) << out.toStdString();
    // Matched without its first letter, so Permission in either case passes.
    EXPECT_TRUE(err.contains(u"Folder not read: Mail\\Private\\: "_s) && err.contains(u"ermission denied"_s))
        << err.toStdString();
    EXPECT_TRUE(err.contains(u"Message not read: "_s + secret)) << err.toStdString();
}

// The copy to move away already is in the target: nothing to do, and that is a success.
TEST_F(CliMailTest, MoveOfAnEmailAlreadyInTheTargetCountsAsDone) {
    // The copy chosen to act on already lies in Work, so the move has nothing to do, counts as
    // done and exits 0.
    const TMailRun run = Run({u"--maildir"_s, Maildir, u"--action"_s, u"move:Mail\\Work"_s, u"--apply"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(u"1 of 1 e-mail was moved to the chosen folder."_s))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains(u"already were in the folder"_s)) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/.Work/cur/2.b:2,"_s));
    EXPECT_TRUE(QFileInfo::exists(Maildir + u"/cur/1.a:2,S"_s));
}

TEST_F(CliMailTest, BadInputIsNamed) {
    // Each case gives its arguments, the expected exit code and text stderr must contain: 2 for
    // usage errors, 1 for a folder or store that is not there.
    struct {
        QStringList Args;
        int Exit;
        QString Message;
    } const cases[] = {
        {{u"--maildir"_s, Maildir, u"--folder"_s, u"Mail\\Nope"_s}, 1, u"No mail folder \"Mail\\Nope\""_s},
        {{u"--maildir"_s, tree.path(u"missing"_s)}, 1, u"is not a folder"_s},
        {{u"--maildir"_s, Maildir, u"--fields"_s, u"colour"_s}, 2, u"--fields takes"_s},
        {{u"--maildir"_s, Maildir, u"--apply"_s}, 2, u"--apply needs --action"_s},
        {{u"--maildir"_s, Maildir, u"--undo"_s, u"--action"_s, u"trash"_s},
         2,
         u"either --undo or --action"_s},
        {{}, 2, u"--maildir DIR"_s},
        // The same parser as scan's: the same answers.
        {{u"--maildir"_s, Maildir, u"--bogus"_s},
         2,
         u"Unknown option \"--bogus\".\nSee kestrix-cli mail --help."_s},
        {{u"--maildir"_s, Maildir, u"stray"_s}, 2, u"Unexpected argument \"stray\"."_s},
        {{u"--maildir"_s, Maildir, u"--apply=yes"_s}, 2, u"--apply takes no value."_s},
    };
    for (const auto& c : cases) {
        const TMailRun r = Run(c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << c.Args.join(u' ').toStdString();
        EXPECT_TRUE(r.Err.contains(c.Message)) << r.Err.toStdString();
    }
}

} // namespace
} // namespace kestrix::test
