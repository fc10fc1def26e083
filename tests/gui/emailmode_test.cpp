#include "core/email/dovecotserver.h"
#include "gui/actions/fileactions.h"
#include "gui/app/folderlistbox.h"
#include "gui/email/emailmode.h"
#include "gui/email/emailresultview.h"
#include "gui/email/mailaccountsform.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "gui/scan/summaryform.h"
#include "guisupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <string>
#include <utime.h>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

QByteArray Mail(const char* from, const char* subject, const char* body) {
    return QByteArray("From: ") + from + "\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject +
           "\r\nMessage-ID: <" + QByteArray::number(qHash(QByteArray(subject) + body)) + "@x>\r\n\r\n" +
           body + "\r\n";
}

// A Maildir++ folder with an inbox and a Project folder:
//   group "Hello": 1 in the inbox (older), 2 in Project (newer);
//   group "Report": 3 and 4 in the inbox (4 newer); 5 is unique.
void WriteMaildir(const TempTree& tree) {
    for (const char* sub : {"cur", "new", "tmp", ".Project/cur", ".Project/new", ".Project/tmp"})
        tree.mkdir(u"mail/"_s + QString::fromLatin1(sub));
    const std::time_t day = 1700000000;
    tree.write(u"mail/cur/1.host:2,S"_s, Mail("Ann <ann@x.org>", "Hello", "same text"), day);
    tree.write(u"mail/.Project/cur/2.host:2,S"_s, Mail("Ann <ann@x.org>", "Hello", "same text"), day + 60);
    tree.write(u"mail/cur/3.host:2,"_s, Mail("Cy <cy@x.org>", "Report", "figures"), day + 120);
    tree.write(u"mail/cur/4.host:2,"_s, Mail("Cy <cy@x.org>", "Report", "figures"), day + 180);
    tree.write(u"mail/cur/5.host:2,"_s, Mail("Dee <dee@x.org>", "Unique", "alone"), day + 240);
}

QTreeWidgetItem* Node(QTreeWidget* tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

bool ScanMail(gui::TMainForm& form) {
    gui::TEmailMode* mode = form.EmailMode();
    form.StartButtonClick();
    if (!QTest::qWaitFor([mode] { return mode->SummaryForm != nullptr; }, 60000))
        return false;
    mode->SummaryForm->Button()->click();
    return QTest::qWaitFor([mode] { return mode->SummaryForm == nullptr; }, 5000);
}

// With KESTRIX_SHOTS set to a folder, the test leaves pictures of the window there to look at.
void Shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("KESTRIX_SHOTS");
    if (!dir.isEmpty() && w)
        w->grab().save(dir + u'/' + QString::fromLatin1(name) + u".png"_s);
}

// Answers the next message box (and no other window): Yes for a question, else OK.
class BoxAnswer {
public:
    BoxAnswer() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            FTimer.stop();
            Title = box->windowTitle();
            Text = box->text();
            static int shown = 0;
            Shot(box, ("box-" + std::to_string(++shown)).c_str());
            (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok))
                ->click();
        });
        FTimer.start();
    }
    QString Title;
    QString Text;

private:
    QTimer FTimer;
};

QStringList Files(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// E-mail mode over the test Maildir that WriteMaildir made in `tree`.
TKestrixSettings MaildirSettings(const TempTree& tree) {
    TKestrixSettings settings = FreshSettings();
    settings.CompareMode = TCompareMode::cmOutlook;
    settings.MailAccounts.MaildirRoots = {tree.path(u"mail"_s)};
    return settings;
}

// Undo Last Action asks, puts back the e-mails 2 (of .Project) and 4 (of the inbox) that the
// last action took to the trash, and says so.
void UndoPutsBackTheTwoDeleted(gui::TMainForm& form, const TempTree& tree) {
    {
        ModalAnswer question([](QWidget* w) { ClickButton(w, QMessageBox::Yes); });
        ModalAnswer report([](QWidget* w) { ClickButton(w, QMessageBox::Ok); });
        Child<QPushButton>(form, "UndoLastActionButton")->click();
        QCOMPARE(question.Text(), u"Put the 2 e-mail(s) of the last e-mail action back where they were?"_s);
        QCOMPARE(report.Text(), u"2 of 2 e-mails were put back."_s);
    }
    QVERIFY(Files(tree.path(u"mail/.Trash/cur"_s)).isEmpty());
    QVERIFY(Files(tree.path(u"mail/.Project/cur"_s)).contains(u"2.host:2,S"_s));
    QVERIFY(Files(tree.path(u"mail/cur"_s)).contains(u"4.host:2,"_s));
}

class EmailModeTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A user's round in e-mail mode on a Maildir: the mail tree replaces the file tree, a scan
    // finds both groups, Move leaves an e-mail already in the target checked and moves the other,
    // Delete moves into Trash, the list is cleaned, exported and an e-mail opened; leaving the mode
    // brings the file tree and filters back.
    void MaildirRoundTrip() {
        TestFolders folders;
        TempTree tree;
        WriteMaildir(tree);
        TKestrixSettings settings = MaildirSettings(tree);
        settings.Directories = {tree.root()};
        folders.SaveSettings(settings);
        auto form = MakeForm(folders);
        form->resize(1000, 700);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        gui::TEmailMode* mode = form->EmailMode();

        QVERIFY(mode->tvOutlookFolders->isVisible());
        QVERIFY(!Child<QTreeView>(*form, "ShellTreeView1")->isVisible());
        QVERIFY(!Child<QLineEdit>(*form, "FileTypesEdit")->isEnabled());
        QVERIFY(!Child<QCheckBox>(*form, "MinSizeCheck")->isEnabled());
        QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->count(),
                 0); // the file folders are not mail folders
        QVERIFY(Child<QPushButton>(*form, "DeleteSelectedButton")->isEnabled());
        QVERIFY(Child<QPushButton>(*form, "MoveSelectedButton")->isEnabled());
        QVERIFY(Node(mode->tvOutlookFolders, u"Project"_s));
        // A folder made while the program runs appears after F5 in the tree.
        QVERIFY(!Node(mode->tvOutlookFolders, u"Later"_s));
        for (const char* sub : {"cur", "new", "tmp"})
            tree.mkdir(u"mail/.Later/"_s + QString::fromLatin1(sub));
        mode->tvOutlookFolders->setFocus();
        QTest::keyClick(mode->tvOutlookFolders, Qt::Key_F5);
        QVERIFY(Node(mode->tvOutlookFolders, u"Later"_s));
        QTreeWidgetItem* top = Node(mode->tvOutlookFolders, u"mail"_s);
        QVERIFY(top);

        mode->tvOutlookFolders->setCurrentItem(top);
        Child<QTabWidget>(*form, "AdvPageControl1")->setCurrentIndex(0);
        Child<QPushButton>(*form, "AddDirButton")->click();
        QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(), QStringList{u"mail/"_s});
        Shot(form.get(), "1-mailmode");

        QVERIFY(ScanMail(*form));
        QCOMPARE(form->StatusPanelText(2), u" Status: Search finished."_s);
        QCOMPARE(mode->ListView->Model()->rowCount(), 4);
        QCOMPARE(Child<QLabel>(*form, "TotalFilesTextout")->text(), u"5"_s);
        QCOMPARE(Child<QLabel>(*form, "DuplicateTextout")->text(), u"2 + 2"_s);
        QVERIFY(Child<QPushButton>(*form, "DeleteSelectedButton")->isEnabled());
        QVERIFY(Child<QPushButton>(*form, "MoveSelectedButton")->isEnabled());

        // Stop right after Start: the window leaves its scanning state at once, says so, and the
        // list keeps the result it had.
        form->StartButtonClick();
        QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Stop"_s);
        form->StartButtonClick();
        QCOMPARE(form->StatusPanelText(2), u" Status: Search interrupted."_s);
        QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Start"_s);
        QVERIFY(Child<QPushButton>(*form, "StartButton")->isEnabled());
        QVERIFY(mode->SummaryForm);
        mode->SummaryForm->Button()->click();
        QCOMPARE(mode->ListView->Model()->rowCount(), 4);
        QCOMPARE(Child<QLabel>(*form, "DuplicateTextout")->text(), u"2 + 2"_s);

        // Leave the oldest: 2 (Project) and 4 (inbox) are checked.
        mode->RunMenuItem(TResultMenuItem::LeaveOldest);
        QVERIFY(Child<QLabel>(*form, "SelectedTextout")->text().startsWith(u"2 / "_s));
        Shot(form.get(), "2-scanned-selected");

        // Move to Project: 2 is there already and stays checked; 4 moves.
        {
            ModalAnswer pick([](QWidget* w) {
                auto* tv = w->findChild<QTreeWidget*>();
                tv->setCurrentItem(Node(tv, u"Project"_s));
                qobject_cast<QDialog*>(w)->accept();
            });
            ModalAnswer report([](QWidget* w) { ClickButton(w, QMessageBox::Ok); });
            Child<QPushButton>(*form, "MoveSelectedButton")->click();
            QVERIFY(pick.Answered());
            QVERIFY(report.Answered());
            QCOMPARE(report.Text(), u"1 of 2 e-mails were moved to the chosen folder."_s);
        }
        QCOMPARE(Files(tree.path(u"mail/cur"_s)),
                 (QStringList{u"1.host:2,S"_s, u"3.host:2,"_s, u"5.host:2,"_s}));
        QVERIFY(Files(tree.path(u"mail/.Project/cur"_s)).contains(u"4.host:2,"_s));
        QVERIFY(Child<QLabel>(*form, "SelectedTextout")->text().startsWith(u"1 / "_s));

        // Delete the one still checked: it goes into the root's Trash, its row is struck out.
        {
            ModalAnswer confirm([](QWidget* w) { ClickButton(w, QMessageBox::Yes); });
            ModalAnswer report([](QWidget* w) { ClickButton(w, QMessageBox::Ok); });
            Child<QPushButton>(*form, "DeleteSelectedButton")->click();
            QCOMPARE(confirm.Text(), u"Do you really want to delete 1 e-mail(s)?"_s);
            QCOMPARE(report.Text(), u"1 of 1 e-mail was deleted."_s);
        }
        QCOMPARE(Files(tree.path(u"mail/.Trash/cur"_s)), QStringList{u"2.host:2,S"_s});
        QVERIFY(Files(tree.path(u"mail/.Project/cur"_s)) == QStringList{u"4.host:2,"_s});
        Shot(form.get(), "3-moved-deleted");

        // The CSV export leaves the deleted and the moved e-mail out and keeps group order.
        const QString csv = tree.path(u"mails.csv"_s);
        {
            ModalAnswer done([](QWidget* w) { ClickButton(w, QMessageBox::Ok); });
            QUrl opened;
            mode->OpenExport = [&opened](const QUrl& url) {
                opened = url;
            };
            mode->ExportList(TExportFormat::Csv, csv);
            QCOMPARE(done.Text(), u"Export complete."_s);
            QCOMPARE(opened, QUrl::fromLocalFile(csv)); // then shown with the program for CSV files
        }
        QFile exported(csv);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = exported.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two e-mails, the empty rest after the last CR LF
        QVERIFY(lines[0].startsWith("Path,"));
        QVERIFY(lines[1].startsWith("\"mail/\",1,"));
        QVERIFY(lines[1].contains("\"Ann\""));
        QVERIFY(lines[2].startsWith("\"mail/\",2,"));

        // Without a mail program the e-mail opens read-only in our own window.
        mode->Opener.SetMailProgram(QString());
        mode->ListView->setCurrentIndex(mode->ListView->Model()->index(0, 0));
        mode->RunMenuItem(TResultMenuItem::OpenFile);
        QVERIFY(mode->LastMessageWindow);
        auto* body = mode->LastMessageWindow->findChild<QPlainTextEdit*>(u"MailBody"_s);
        QVERIFY(body && body->isReadOnly());
        QCOMPARE(body->toPlainText().trimmed(), u"same text"_s);
        Shot(mode->LastMessageWindow, "4-message");
        mode->LastMessageWindow->close();
        // The copy a desktop mail program would get: the message's bytes, read-only.
        {
            email::TMailItemPtr live = mode->Scanner().LiveItem(0);
            QVERIFY(live);
            QString error;
            const QString copy = mode->Opener.WriteCopy(*live, error);
            QVERIFY2(!copy.isEmpty(), qPrintable(error));
            QVERIFY(copy.endsWith(u".eml"_s));
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), Mail("Ann <ann@x.org>", "Hello", "same text"));
            QCOMPARE(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                     QFileDevice::Permissions());
        }
        // Open folder (Ctrl+O in the list) shows the row's folder in the mail tree.
        mode->tvOutlookFolders->setCurrentItem(Node(mode->tvOutlookFolders, u"Project"_s));
        QTest::keyClick(mode->ListView, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(mode->tvOutlookFolders->currentItem(), top);

        // Cleaning drops the moved and deleted e-mails, and with them the groups they leave alone.
        mode->RunMenuItem(TResultMenuItem::CleanList);
        QCOMPARE(mode->ListView->Model()->rowCount(), 0);
        QCOMPARE(Child<QLabel>(*form, "DuplicateTextout")->text(), u"0 + 0"_s);
        QCOMPARE(Child<QLabel>(*form, "TotalFilesTextout")->text(), u"5"_s);

        // A column widened in the e-mail list is kept for the next time.
        const int subject = int(TKSXColumn::ecEmailSubject);
        mode->ListView->header()->resizeSection(subject, 333);

        // Back to a file mode: the file tree, the filters and the stored folder list return.
        form->SetCompareMode(TCompareMode::cmCRC32,
                             Child<gui::TResultView>(*form, "AdvListView1")->ColumnLayoutText());
        QVERIFY2(form->Settings().EmailListColumns.contains(u"%1:333"_s.arg(subject)),
                 qPrintable(form->Settings().EmailListColumns));
        QVERIFY(Child<QTreeView>(*form, "ShellTreeView1")->isVisible());
        QVERIFY(!mode->tvOutlookFolders->isVisible());
        QVERIFY(Child<QLineEdit>(*form, "FileTypesEdit")->isEnabled());
        QCOMPARE(Child<QPushButton>(*form, "DeleteSelectedButton")->isEnabled(),
                 form->ControlAvailable(Child<QPushButton>(*form, "DeleteSelectedButton")));
        QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(),
                 QStringList{tree.root()});
        // The e-mail scan's numbers go with it.
        QCOMPARE(Child<QLabel>(*form, "TotalFilesTextout")->text(), u"0"_s);
        QCOMPARE(Child<QLabel>(*form, "DuplicateTextout")->text(), u"0 + 0"_s);
    }

    // Undo Last Action in e-mail mode undoes the last e-mail action, not the file journal's: the
    // deleted e-mails return to their folders and their rows open again.
    void UndoPutsTheLastEmailActionBack() {
        TestFolders folders;
        TempTree tree;
        WriteMaildir(tree);
        folders.SaveSettings(MaildirSettings(tree));
        auto form = MakeForm(folders);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        gui::TEmailMode* mode = form->EmailMode();
        QTRY_VERIFY(form->FileActions()->UndoButtonUpToDate());
        QVERIFY(!Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled());
        mode->tvOutlookFolders->setCurrentItem(Node(mode->tvOutlookFolders, u"mail"_s));
        Child<QTabWidget>(*form, "AdvPageControl1")->setCurrentIndex(0);
        Child<QPushButton>(*form, "AddDirButton")->click();
        QVERIFY(ScanMail(*form));
        mode->RunMenuItem(TResultMenuItem::LeaveOldest); // 2 (Project) and 4 (inbox)
        {
            ModalAnswer confirm([](QWidget* w) { ClickButton(w, QMessageBox::Yes); });
            ModalAnswer report([](QWidget* w) { ClickButton(w, QMessageBox::Ok); });
            Child<QPushButton>(*form, "DeleteSelectedButton")->click();
            QCOMPARE(report.Text(), u"2 of 2 e-mails were deleted."_s);
        }
        QCOMPARE(Files(tree.path(u"mail/.Trash/cur"_s)).size(), 2);
        QTRY_VERIFY(Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled());
        UndoPutsBackTheTwoDeleted(*form, tree);
        if (QTest::currentTestFailed())
            return;
        for (int row = 0; row < mode->ListView->Model()->rowCount(); ++row)
            QVERIFY(!mode->Scanner().SortedItems(row).Deleted);
        QTRY_VERIFY(!Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled());
    }

    // An action of the command line is journaled where the window looks: Undo Last Action in
    // e-mail mode offers it at once, without a scan, and puts its e-mails back.
    void UndoPutsBackAnActionOfTheCommandLine() {
        TestFolders folders;
        TempTree tree;
        WriteMaildir(tree);
        folders.SaveSettings(MaildirSettings(tree));
        // The command line's data folder ($XDG_DATA_HOME/Kestrix) is the window's.
        const QString dataHome = tree.mkdir(u"xdg"_s);
        QVERIFY(QFile::link(QDir(folders.Folders().UserDataFolder).absolutePath(), dataHome + u"/Kestrix"_s));
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dataHome);
        cli.setProcessEnvironment(env);
        cli.start(QString::fromUtf8(KESTRIX_CLI_PATH),
                  {u"mail"_s, u"--maildir"_s, tree.path(u"mail"_s), u"--action"_s, u"trash"_s, u"--apply"_s,
                   u"--settings"_s, folders.SettingsPath()});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QCOMPARE(Files(tree.path(u"mail/.Trash/cur"_s)).size(), 2);

        auto form = MakeForm(folders);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->FileActions()->UndoButtonUpToDate());
        QTRY_VERIFY(Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled());
        UndoPutsBackTheTwoDeleted(*form, tree);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!Child<QPushButton>(*form, "UndoLastActionButton")->isEnabled());
    }

    // An account whose password no keyring holds: entering e-mail mode asks for it once, for this
    // run only, and the account's folders appear; Cancel leaves the account out without an error.
    void ImapPasswordAskedWhenNoKeyringHoldsIt() {
        TDovecotServer server;
        if (!server.Failure().isEmpty())
            QSKIP(qPrintable(u"Dovecot could not start: "_s + server.Failure()));
        for (const bool give : {true, false}) {
            TestFolders folders;
            TKestrixSettings settings = FreshSettings();
            settings.CompareMode = TCompareMode::cmOutlook;
            settings.MailAccounts.ImapAccounts = {
                {u"127.0.0.1"_s, server.Port(), true, server.User(), server.Fingerprint()}};
            folders.SaveSettings(settings);
            QString prompt;
            ModalAnswer password([&](QWidget* w) {
                auto* dialog = qobject_cast<QInputDialog*>(w);
                QVERIFY(dialog);
                prompt = dialog->labelText();
                if (give) {
                    dialog->setTextValue(server.Password());
                    dialog->accept();
                } else {
                    dialog->reject();
                }
            });
            auto form = MakeForm(folders);
            QVERIFY(password.Answered());
            QVERIFY(prompt.contains(server.User() + u"@127.0.0.1"_s));
            QVERIFY(prompt.contains(u"keyring"_s));
            const bool listed = Node(form->EmailMode()->tvOutlookFolders, server.User() + u"@127.0.0.1"_s);
            QCOMPARE(listed, give);
        }
    }

    // The accounts dialog sets up an IMAP account against a real server: the self-signed
    // certificate is shown with its fingerprint and stored only after Yes; the password, which no
    // keyring can keep here, is not written into the settings file. The window then lists the
    // account's folders and scans them.
    void ImapAccountFromTheWindow() {
        TDovecotServer server;
        if (!server.Failure().isEmpty())
            QSKIP(qPrintable(u"Dovecot could not start: "_s + server.Failure()));
        server.WriteMessage(u"cur"_s, u"1.a:2,"_s, Mail("Ann <ann@x.org>", "Twice", "same"));
        server.WriteMessage(u"cur"_s, u"2.a:2,"_s, Mail("Ann <ann@x.org>", "Twice", "same"));
        TestFolders folders;
        TKestrixSettings settings = FreshSettings();
        settings.CompareMode = TCompareMode::cmOutlook;
        folders.SaveSettings(settings);
        auto form = MakeForm(folders);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        gui::TEmailMode* mode = form->EmailMode();

        QString certificateText;
        ModalAnswer accounts([&](QWidget* w) {
            auto* dialog = qobject_cast<gui::TMailAccountsForm*>(w);
            QVERIFY(dialog);
            ModalAnswer imap([&](QWidget* a) {
                auto* f = qobject_cast<gui::TImapAccountForm*>(a);
                QVERIFY(f);
                f->HostEdit->setText(u"127.0.0.1"_s);
                f->SecurityBox->setCurrentIndex(1); // the test server speaks STARTTLS
                f->PortEdit->setValue(server.Port());
                f->UserEdit->setText(server.User());
                f->PasswordEdit->setText(server.Password());
                Shot(f, "6-imap-account");
                BoxAnswer certificate;
                BoxAnswer keyring;
                f->OKButtonClick();
                QCOMPARE(certificate.Title, gui::CertificateQuestionTitle());
                certificateText = certificate.Text;
                QVERIFY(keyring.Text.contains(u"keyring"_s)); // no keyring in reach: said so
                if (f->isVisible())
                    f->reject();
            });
            dialog->EditImapAccount(-1);
            Shot(dialog, "7-accounts");
            dialog->accept();
        });
        mode->MailAccountsButton->click();
        QVERIFY(accounts.Answered());
        QVERIFY(certificateText.contains(server.Fingerprint(), Qt::CaseInsensitive));
        QCOMPARE(form->Settings().MailAccounts.ImapAccounts.size(), std::size_t(1));
        QCOMPARE(form->Settings().MailAccounts.ImapAccounts[0].AcceptedFingerprint.toUpper(),
                 server.Fingerprint().toUpper());

        const QString account = server.User() + u"@127.0.0.1"_s;
        QTreeWidgetItem* top = Node(mode->tvOutlookFolders, account);
        QVERIFY(top);
        mode->tvOutlookFolders->setCurrentItem(top);
        Child<QPushButton>(*form, "AddDirButton")->click();
        QVERIFY(ScanMail(*form));
        QCOMPARE(mode->ListView->Model()->rowCount(), 2);
        Shot(form.get(), "5-imap-scanned");

        // Delete over IMAP: the newer e-mail goes into the account's Trash, the other opens.
        mode->RunMenuItem(TResultMenuItem::LeaveOldest);
        {
            BoxAnswer confirm;
            BoxAnswer report;
            Child<QPushButton>(*form, "DeleteSelectedButton")->click();
            QCOMPARE(report.Text, u"1 of 1 e-mail was deleted."_s);
        }
        const auto messagesIn = [&](const QString& folder) {
            return Files(server.Maildir() + folder + u"/cur"_s).size() +
                   Files(server.Maildir() + folder + u"/new"_s).size();
        };
        QCOMPARE(messagesIn(u"/.Trash"_s), 1);
        QCOMPARE(messagesIn(QString()), 1);
        mode->Opener.SetMailProgram(QString());
        mode->ListView->setCurrentIndex(mode->ListView->Model()->index(0, 0));
        mode->RunMenuItem(TResultMenuItem::OpenFile);
        QVERIFY(mode->LastMessageWindow);
        QCOMPARE(mode->LastMessageWindow->findChild<QPlainTextEdit*>(u"MailBody"_s)->toPlainText().trimmed(),
                 u"same"_s);
        mode->LastMessageWindow->close();

        {
            ModalAnswer closing([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
            form->close();
            QVERIFY(closing.Answered()); // the e-mail result list counts as results
        }
        QFile ini(folders.SettingsPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(ini.readAll().constData()));
        QVERIFY(text.contains(u"ImapCount=1"_s));
        QVERIFY(!text.contains(server.Password()));
    }
};

} // namespace

std::unique_ptr<QObject> MakeEmailModeTests() {
    return std::make_unique<EmailModeTests>();
}

} // namespace kestrix::test

#include "emailmode_test.moc"
