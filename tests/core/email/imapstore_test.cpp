/*
 * Tests the IMAP store against a Dovecot test server whose Maildir the tests fill by writing
 * message files directly, then compare what the store reports, and what the server's files show,
 * with what was written. The fixture skips every test when Dovecot cannot start, and writes five
 * messages before each test. Each test opens its stores through Factory, which copies the account
 * with the server's pinned fingerprint. The tests cover scans that leave flags alone, refused
 * certificates and logins, passwords of any bytes, the CLI's password file, delete and move, lost
 * connections, sameness with a Maildir scan, connection error texts and a server without MOVE or
 * UIDPLUS.
 */
#include "core/email/dovecotserver.h"
#include "core/email/imapstore.h"
#include "core/email/maildirstore.h"
#include "core/email/olscanner.h"
#include "core/email/olscanthread.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

// Builds a CR LF message; equal subject and body give equal bytes, so a size read back can be
// compared with this result's size.
QByteArray Message(const QByteArray& subject, const QByteArray& body) {
    return "From: Ann <ann@x.org>\r\nTo: Bob <bob@x.org>\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
}

class ImapStoreTest : public ::testing::Test {
protected:
    // The Archive copy and the INBOX pair form the one group the scan tests expect, even though
    // one subject is "hello"; "Other" has no duplicate, and the file in new/ has no ":2," part,
    // which is what makes it unread.
    void SetUp() override {
        if (!Server.Failure().isEmpty())
            GTEST_SKIP() << "Dovecot cannot start here: " << Server.Failure().toStdString();
        // INBOX: a pair, one unread; Archive: a third copy; Trash: a copy that is never read.
        Server.WriteMessage(u"cur"_s, u"1.a.host:2,S"_s, Message("Hello", "same"));
        Server.WriteMessage(u"new"_s, u"2.a.host"_s, Message("hello", "same"));
        Server.WriteMessage(u".Archive/cur"_s, u"3.a.host:2,FS"_s, Message("Hello", "same"));
        Server.WriteMessage(u".Archive/cur"_s, u"4.a.host:2,"_s, Message("Other", "x"));
        Server.WriteMessage(u".Trash/cur"_s, u"5.a.host:2,S"_s, Message("Hello", "same"));
    }
    // An empty fingerprint pins no certificate, which the refusal test relies on; the password is
    // handed over as UTF-8 bytes.
    TImapAccount Account(const QString& fingerprint) const {
        return {u"Test"_s,     u"127.0.0.1"_s,
                Server.Port(), TImapSecurity::StartTls,
                Server.User(), Server.Password().toUtf8(),
                fingerprint};
    }
    // The account is copied into the lambda when Factory is called, and each call of the result
    // opens a new store from it.
    TMailStoreFactory Factory() const {
        return [account = Account(Server.Fingerprint())] {
            return OpenImapStore({account});
        };
    }
    // Every message file's flags (the part after ":2,"), by unique name: what \Seen and the other
    // flags are on the server.
    QStringList Flags() const {
        QStringList out;
        QDirIterator it(Server.Maildir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            // Only the files the tests wrote carry ".a.host"; this leaves out Dovecot's own index
            // and list files.
            if (name.contains(u".a.host"_s))
                out << name.section(u".a.host"_s, 0, 0) + u' ' + name.section(u":2,"_s, 1);
        }
        // Sorted, so two calls compare equal whatever order the directory walk takes.
        out.sort();
        return out;
    }
    test::TDovecotServer Server;
};

TEST_F(ImapStoreTest, ScanOverTlsGroupsAndChangesNoFlag) {
    auto store = Factory()();
    // The last top-level folder is the account's root, so the scan covers every folder under it.
    TMailFolderPtr top = store->Folders()->GetLast();
    ASSERT_TRUE(top);
    TOlFolderList scan;
    scan.push_back(std::make_unique<TOlFolder>(*top));
    TOutlookScanThread thread(scan, {}, 221, std::make_shared<std::atomic<bool>>());
    // Let Dovecot take new/ into cur/ first, so the flags compared are only what a client changes.
    store->Folders()->GetLast()->Folders()->GetLast()->Items();
    const QStringList before = Flags();
    thread.Execute(Factory(), nullptr);
    ASSERT_EQ(thread.ErrorMessage, QString());
    // Two in INBOX and two in Archive; Trash is left out by the scan itself and is not passed as
    // an exclusion.
    EXPECT_EQ(thread.FItemsScanned, 4); // not the copy in Trash
    // The three "Hello" copies form the one group; the single "Other" message is not listed.
    ASSERT_EQ(thread.FItems.size(), 3u);
    EXPECT_EQ(thread.FTotals.DuplicateGroupCount, 1);
    EXPECT_EQ(thread.FItems[0]->Folder->FolderPath, u"Test\\Archive\\"_s);
    // The size is that of the bytes written, so the server's copy is measured as stored and not
    // re-encoded.
    EXPECT_EQ(thread.FItems[0]->Size, Message("Hello", "same").size());
    EXPECT_EQ(Flags(), before);
    EXPECT_TRUE(before.contains(u"2 "_s)) << before.join(u'|').toStdString(); // still unread
}

// With no fingerprint the self-signed certificate must be refused, and the error must name the
// fingerprint, so the user can pin it.
TEST_F(ImapStoreTest, UntrustedCertificateAndWrongPasswordAreRefused) {
    try {
        OpenImapStore({Account({})})->Folders()->GetLast()->Folders();
        FAIL() << "an unknown self-signed certificate was accepted";
    } catch (const TMailStoreError& e) {
        EXPECT_TRUE(e.Message().contains(Server.Fingerprint())) << e.Message().toStdString();
    }
    TImapAccount wrong = Account(Server.Fingerprint());
    wrong.Password = "nope";
    EXPECT_THROW(OpenImapStore({wrong})->Folders()->GetLast()->Folders(), TMailStoreError);
}

// A password with a CR or LF, or with bytes that are not UTF-8, reaches the server as its bytes in
// a well-formed command: one that is not UTF-8 logs in (and fails read as UTF-8); one with a CR or
// LF arrives whole, as Dovecot's log shows, and is refused by Dovecot's own rule, as a refused
// login and not as a broken connection.
TEST_F(ImapStoreTest, PasswordsOfAnyBytesReachTheServerAsGiven) {
    // The server counts every login whose password holds a CR or LF across the whole loop, so the
    // expected count is kept the same way.
    int withControl = 0;
    for (const auto& [user, password] : test::TDovecotServer::AwkwardLogins()) {
        TImapAccount account = Account(Server.Fingerprint());
        account.User = user;
        account.Password = password;
        const bool control = password.contains('\r') || password.contains('\n');
        try {
            OpenImapStore({account})->Folders()->GetLast()->Folders();
            EXPECT_FALSE(control) << user.toStdString();
        } catch (const TMailStoreError& e) {
            EXPECT_TRUE(control) << user.toStdString() << ": " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(u"refused the login of "_s + user)) << e.Message().toStdString();
        }
        withControl += control;
        EXPECT_EQ(Server.LoginsWithControlCharacters(), withControl) << user.toStdString();
        // A round trip through QString replaces bytes that are not UTF-8, so for such a password
        // the bytes change; that changed password must then fail, which shows the first login sent
        // the original bytes. For a password that is valid UTF-8 the bytes stay the same and the
        // check is skipped.
        account.Password = QString::fromUtf8(password).toUtf8();
        if (!control && account.Password != password) {
            EXPECT_THROW(OpenImapStore({account})->Folders()->GetLast()->Folders(), TMailStoreError)
                << user.toStdString();
        }
    }
}

// The CLI's password file gives its first line's bytes; an empty one is named as such.
TEST_F(ImapStoreTest, CliPasswordFileKeepsItsBytesAndAnEmptyOneIsNamed) {
    QTemporaryDir dir;
    QFile settings(dir.filePath(u"Kestrix.ini"_s));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    // Each run overwrites the password file and starts the CLI with the server's fingerprint, so
    // only the password's bytes differ between runs.
    const auto run = [&](const QString& user, const QByteArray& fileContent) {
        QFile password(dir.filePath(u"password"_s));
        EXPECT_TRUE(password.open(QIODevice::WriteOnly | QIODevice::Truncate));
        password.write(fileContent);
        password.close();
        QProcess p;
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH),
                {u"mail"_s, u"--imap"_s, u"%1@127.0.0.1:%2"_s.arg(user).arg(Server.Port()), u"--starttls"_s,
                 u"--password-file"_s, password.fileName(), u"--accept-fingerprint"_s, Server.Fingerprint(),
                 u"--format"_s, u"csv"_s, u"--settings"_s, dir.filePath(u"Kestrix.ini"_s)});
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    for (const auto& [user, password] : test::TDovecotServer::AwkwardLogins()) {
        if (password.contains('\n'))
            continue; // a file's first line cannot hold one
        const int before = Server.LoginsWithControlCharacters();
        // The file's line end is CR LF; a password that itself holds a CR must still reach the
        // server, where it adds one to the count and is refused.
        const auto [code, err] = run(user, password + "\r\n");
        if (password.contains('\r')) {
            EXPECT_EQ(code, 1) << user.toStdString() << ": " << err.toStdString();
            EXPECT_EQ(Server.LoginsWithControlCharacters(), before + 1) << user.toStdString();
        } else {
            EXPECT_EQ(code, 0) << user.toStdString() << ": " << err.toStdString();
        }
    }
    // A file whose first line is empty must stop the CLI before any login, with a message that
    // says so.
    const auto [code, err] = run(Server.User(), "\n");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(u"is empty"_s)) << err.toStdString();
}

TEST_F(ImapStoreTest, DeleteMovesExactlyOneIntoTrashAndMoveKeepsTheBytes) {
    auto store = Factory()();
    TMailFolderPtr inbox =
        store->GetFolderFromID(u"INBOX"_s, u"imap://tester@127.0.0.1:%1"_s.arg(Server.Port()));
    ASSERT_TRUE(inbox);
    auto items = inbox->Items();
    // The read and the unread INBOX message from SetUp.
    ASSERT_EQ(items->Count(), 2);
    TMailItemPtr last = items->GetLast();
    const QString id = last->EntryID();
    // Read before the delete, so the final check shows that the source could be fetched.
    const QByteArray bytes = last->Source();
    last->Delete();
    EXPECT_EQ(store->GetFolderFromID(u"INBOX"_s, inbox->StoreID())->Items()->Count(), 1);
    TMailFolderPtr trash = store->GetDefaultFolder(TDefaultFolder::olFolderDeletedItems);
    ASSERT_TRUE(trash);
    // The copy that was already in Trash plus the one just deleted.
    EXPECT_EQ(trash->Items()->Count(), 2);
    // The deleted message's entry ID no longer resolves.
    EXPECT_FALSE(store->GetItemFromID(id, inbox->StoreID()));

    TMailItemPtr remaining = store->GetFolderFromID(u"INBOX"_s, inbox->StoreID())->Items()->GetLast();
    const QByteArray source = remaining->Source();
    remaining->Move(*store->GetFolderFromID(u"Archive"_s, inbox->StoreID()));
    auto archive = store->GetFolderFromID(u"Archive"_s, inbox->StoreID())->Items();
    // Archive held two messages, and the moved one makes three.
    ASSERT_EQ(archive->Count(), 3);
    bool found = false;
    // The items are walked from the last to the first, and the move passes if any item in Archive
    // has exactly the moved message's bytes.
    for (TMailItemPtr m = archive->GetLast(); m; m = archive->GetPrevious())
        found = found || m->Source() == source;
    EXPECT_TRUE(found) << source.toStdString();
    EXPECT_EQ(store->GetFolderFromID(u"INBOX"_s, inbox->StoreID())->Items()->Count(), 0);
    EXPECT_FALSE(bytes.isEmpty());
}

TEST_F(ImapStoreTest, LostConnectionIsAClearErrorAndCallsOnQuit) {
    auto store = Factory()();
    bool quit = false;
    // The callback must fire when the connection goes, not just when the store is closed.
    store->SetOnQuit([&] { quit = true; });
    TMailFolderPtr inbox = store->Folders()->GetLast()->Folders()->GetLast();
    ASSERT_TRUE(inbox);
    // The folders are already listed, so the next request is the first to meet the closed
    // connection.
    Server.Stop();
    try {
        inbox->Items();
        FAIL() << "no error after the server went away";
    } catch (const TMailStoreError& e) {
        EXPECT_TRUE(e.Message().contains(u"lost"_s)) << e.Message().toStdString();
    }
    EXPECT_TRUE(quit);
}

// The groups of one scan, sorted: group, subject, body length and the body's start.
QStringList GroupRows(const TMailStoreFactory& factory) {
    auto store = factory();
    TMailFolderPtr kit = FindFolderByPath(*store, u"Test\\Kit"_s);
    if (!kit)
        return {u"no folder Test\\Kit"_s};
    TOlFolderList scan;
    scan.push_back(std::make_unique<TOlFolder>(*kit));
    TOutlookScanThread thread(scan, {}, 221, std::make_shared<std::atomic<bool>>());
    thread.Execute(factory, nullptr);
    QStringList rows;
    for (const auto& item : thread.FItems)
        rows << u"%1 %2 %3 %4"_s.arg(item->DupGroup)
                    .arg(item->Subject)
                    .arg(item->Body.size())
                    .arg(item->Body.left(12));
    rows.sort();
    rows << u"error: "_s + thread.ErrorMessage << u"not e-mails: %1"_s.arg(thread.Report.NotEmails.size())
         << u"not read: %1"_s.arg(thread.Report.MessagesNotRead.size());
    return rows;
}

QByteArray Lf(const QByteArray& crlf) {
    // The argument is copied first because replace changes the array in place.
    return QByteArray(crlf).replace("\r\n", "\n");
}

// One set of messages, read from the Maildir and served by Dovecot from that Maildir, gives the
// same groups: stored line ends, transfer encodings and split encoded-words make no difference.
TEST_F(ImapStoreTest, MaildirAndImapGiveTheSameGroups) {
    // The three "Same body" messages carry the same text in quoted-printable windows-1252 (with a
    // soft line break inside "second line"), in base64 of the LF-only text and in 8bit UTF-8. Each
    // must decode to the same body.
    const QByteArray head = "From: Ann <ann@x.org>\r\nTo: Bob <bob@x.org>\r\nMIME-Version: 1.0\r\n";
    const QByteArray text = "Caf\xc3\xa9 notes\r\nsecond line\r\n\r\nend\r\n";
    const QByteArray same = head + "Subject: Same body\r\n";
    const QByteArray messages[] = {
        same + "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: "
               "quoted-printable\r\n\r\n"
               "Caf=E9 notes\r\nsecond =\r\nline\r\n\r\nend\r\n",
        same + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
            Lf(text).toBase64() + "\r\n",
        same + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text,
        head + "Subject: Stored twice\r\n\r\nline one\r\nline two\r\n",
        head + "Subject: =?UTF-8?B?UmVwb3J0IDI=?= =?UTF-8?B?MDE5?=\r\n\r\nfigures\r\n",
        head + "Subject: =?UTF-8?B?UmVwb3J0IDI=?= =?UTF-8?B?MDIw?=\r\n\r\nfigures\r\n",
        head + "Subject: Meet\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n",
    };
    // Stored with CR LF and with LF alone, in turn; the second copy of a message the other way.
    int n = 0;
    // Even n is stored with LF alone and odd n with CR LF. Messages 3 and 6 are each written
    // twice, so their copies get n = 3 and 4, and n = 7 and 8, one with each line end.
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        const QByteArray& m = messages[i];
        Server.WriteMessage(u".Kit/cur"_s, u"k%1.a.host:2,"_s.arg(n), n % 2 ? m : Lf(m));
        ++n;
        if (i == 3 || i == 6) {
            Server.WriteMessage(u".Kit/cur"_s, u"k%1.a.host:2,"_s.arg(n), n % 2 ? m : Lf(m));
            ++n;
        }
    }
    const QString maildir = Server.Maildir();
    // The same Maildir read straight from disk, under the same account name "Test", so the folder
    // paths match those served over IMAP.
    const QStringList fromMaildir = GroupRows([maildir] { return OpenMaildirStore({{u"Test"_s, maildir}}); });
    const QStringList overImap = GroupRows(Factory());
    EXPECT_EQ(overImap, fromMaildir);
    // 32 is the character count of the CR LF body "Café notes", "second line", "", "end", each
    // followed by CR LF: 12 + 13 + 2 + 5. The base64 copy encodes LF line ends, yet all copies
    // give this length. "line one\r\nline two\r\n" likewise gives 20. The two calendar copies are
    // counted as not e-mails and are not grouped.
    const QString body = u"Café notes\r\n"_s;
    EXPECT_EQ(fromMaildir, (QStringList{u"1 Same body 32 "_s + body, u"1 Same body 32 "_s + body,
                                        u"1 Same body 32 "_s + body, u"2 Stored twice 20 line one\r\nli"_s,
                                        u"2 Stored twice 20 line one\r\nli"_s, u"error: "_s,
                                        u"not e-mails: 2"_s, u"not read: 0"_s}));
}

// Returns the store's error text, or "connected" when listing subfolders throws nothing.
QString ConnectError(const TImapAccount& account) {
    try {
        OpenImapStore({account})->Folders()->GetLast()->Folders();
    } catch (const TMailStoreError& e) {
        return e.Message();
    }
    return u"connected"_s;
}

TEST_F(ImapStoreTest, ConnectionErrorsAreSentences) {
    TImapAccount tls = Account(Server.Fingerprint());
    // The client starts TLS at once on a port that expects plain IMAP followed by STARTTLS, and
    // the error must say so.
    tls.Security = TImapSecurity::Tls; // on the server's STARTTLS port
    EXPECT_TRUE(ConnectError(tls).contains(u"needs STARTTLS"_s)) << ConnectError(tls).toStdString();
    TImapAccount refused = Account(Server.Fingerprint());
    {
        QTcpServer probe; // a port that was free a moment ago and has no listener now
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        refused.Port = probe.serverPort();
    }
    EXPECT_EQ(ConnectError(refused), u"Cannot connect to 127.0.0.1:%1. The server 127.0.0.1 refused the "
                                     "connection."_s.arg(refused.Port));
    TImapAccount unknown = Account(Server.Fingerprint());
    unknown.Host = u"no-such-host.invalid"_s;
    // Names under .invalid are reserved and never resolve.
    EXPECT_EQ(ConnectError(unknown), u"The server name no-such-host.invalid was not found."_s);
}

// The connection goes after the first e-mail is done: the action ends with an error and the count
// of what it did.
TEST_F(ImapStoreTest, AnActionCutByALostConnectionSaysHowManyWereDone) {
    // The scanner's store comes from the factory; the scan runs in this thread, so the checks can
    // follow at once.
    TOlScanner scanner(Factory());
    scanner.ScanOptions = 221;
    scanner.AddScanFolder(TOlFolder(*scanner.Store().Folders()->GetLast()));
    scanner.ScanInThisThread();
    ASSERT_EQ(scanner.LastError, QString());
    ASSERT_EQ(scanner.Count(), 3);
    // All but one item of the group of three are checked, so two are to be deleted.
    scanner.SelectAllButByReceivedTime(false);
    ASSERT_EQ(scanner.CheckedCount(), 2);
    // After the first delete is done the server is stopped, so the second delete meets a lost
    // connection.
    scanner.OnMoveProgress = [&](int) {
        if (scanner.LastActionDone() == 1)
            Server.Stop();
    };
    EXPECT_THROW(scanner.DeleteSelected(), TMailStoreError);
    // The count of finished deletes stays at one after the exception.
    EXPECT_EQ(scanner.LastActionDone(), 1);
}

// A server without MOVE and UIDPLUS: every selected message is copied and left marked deleted (an
// EXPUNGE would take the user's own deleted messages with it), and the store says so.
TEST(ImapWithoutUidPlus, EveryMessageIsCopiedAndLeftMarkedWithANote) {
    // The capability list leaves out MOVE and UIDPLUS, so the store must copy and mark instead of
    // moving.
    test::TDovecotServer server(
        u"protocol imap {\n  imap_capability = IMAP4rev1 LITERAL+ SASL-IR ID ENABLE IDLE SPECIAL-USE\n}\n"_s);
    if (!server.Failure().isEmpty())
        GTEST_SKIP() << "Dovecot cannot start here: " << server.Failure().toStdString();
    for (const char* name : {"1.a.host:2,S", "2.a.host:2,S", "3.a.host:2,S"})
        server.WriteMessage(u"cur"_s, QString::fromLatin1(name), Message("Hello", "same"));
    // Flag T on this file marks it deleted by the user before the scan; its body differs, so it is
    // never selected.
    server.WriteMessage(u"cur"_s, u"9.a.host:2,ST"_s, Message("Mine", "marked deleted by the user"));
    const TImapAccount account{u"Test"_s,           u"127.0.0.1"_s,
                               server.Port(),       TImapSecurity::StartTls,
                               server.User(),       server.Password().toUtf8(),
                               server.Fingerprint()};
    TOlScanner scanner([account] { return OpenImapStore({account}); });
    scanner.ScanOptions = 221;
    scanner.AddScanFolder(TOlFolder(*scanner.Store().Folders()->GetLast()));
    scanner.ScanInThisThread();
    ASSERT_EQ(scanner.LastError, QString());
    scanner.SelectAllButByReceivedTime(false);
    ASSERT_EQ(scanner.CheckedCount(), 2);
    EXPECT_EQ(scanner.DeleteSelected(), 2);
    // The note names the missing capability and how many messages were left marked.
    EXPECT_TRUE(scanner.Store().ActionNote().contains(u"no UIDPLUS: 2 e-mail(s)"_s))
        << scanner.Store().ActionNote().toStdString();
    scanner.Disconnect(); // LOGOUT: the server writes its flags to the file names
    QStringList inbox, trash;
    for (const char* sub : {"/cur", "/new"}) {
        inbox << QDir(server.Maildir() + QString::fromLatin1(sub)).entryList(QDir::Files);
        trash << QDir(server.Maildir() + u"/.Trash"_s + QString::fromLatin1(sub)).entryList(QDir::Files);
    }
    EXPECT_EQ(trash.size(), 2) << trash.join(u' ').toStdString();
    // Nothing was expunged: the three copies and the user's own marked message stay in INBOX.
    EXPECT_EQ(inbox.size(), 4) << inbox.join(u' ').toStdString(); // nothing expunged, the user's own too
    // Only the flag parts of these file names hold an upper-case T, and the match is
    // case-sensitive, so this counts the two marked copies plus the user's own message.
    EXPECT_EQ(inbox.filter(u"T"_s).size(), 3) << inbox.join(u' ').toStdString();
}

TEST_F(ImapStoreTest, CliScansAnAccountWithAPasswordFile) {
    QTemporaryDir dir;
    QFile password(dir.filePath(u"password"_s));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    // The password is given with a trailing LF, as a file's first line.
    password.write(Server.Password().toUtf8() + "\n");
    password.close();
    QFile settings(dir.filePath(u"Kestrix.ini"_s)); // empty: the built-in settings
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    QProcess p;
    p.start(QString::fromUtf8(KESTRIX_CLI_PATH),
            {u"mail"_s, u"--imap"_s, u"tester@127.0.0.1:%1"_s.arg(Server.Port()), u"--starttls"_s,
             u"--password-file"_s, password.fileName(), u"--accept-fingerprint"_s, Server.Fingerprint(),
             u"--format"_s, u"csv"_s, u"--settings"_s, dir.filePath(u"Kestrix.ini"_s)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // One header line and one line for each of the three grouped messages.
    EXPECT_EQ(out.count(u'\n'), 4) << out.toStdString(); // the header and the group of three
    // The group number 1 and the folder path, which starts with the login as the account's name.
    EXPECT_TRUE(out.contains(u"1,tester@127.0.0.1\\Archive\\,"_s)) << out.toStdString();
    // The password must appear neither in the output nor in the error stream.
    EXPECT_FALSE(out.contains(Server.Password()) || err.contains(Server.Password()));

    // Without the fingerprint the certificate is refused, and the way to accept it is named.
    p.start(QString::fromUtf8(KESTRIX_CLI_PATH),
            {u"mail"_s, u"--imap"_s, u"tester@127.0.0.1:%1"_s.arg(Server.Port()), u"--starttls"_s,
             u"--password-file"_s, password.fileName(), u"--settings"_s, dir.filePath(u"Kestrix.ini"_s)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString refused = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(refused.contains(u"--accept-fingerprint "_s + Server.Fingerprint())) << refused.toStdString();
}

} // namespace
} // namespace kestrix::email
