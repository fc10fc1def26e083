/*
 * Tests the exception report path and the two tool windows that reach the test HTTPS server: the
 * error window and the automatic update window. initTestCase starts the server and makes a signing
 * key. Settings() then points each update window at that server and key, so it must run after
 * initTestCase. Each test sets a report sink, launcher or modal-box answerer, acts on the window,
 * and then checks the text, files and launches that result. Launches are recorded rather than
 * performed, and a test removes the files it leaves behind.
 */
#include "core/base/inifile.h"
#include "core/tools/updatecheck.h"
#include "gui/tools/autoupdateform.h"
#include "gui/tools/exceptionform.h"
#include "gui/tools/exceptionhandler.h"
#include "gui/tools/updatestartup.h"
#include "guisupport.h"
#include "support/httpsserver.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Kept out of line so that a frame with this name is still in the call stack the report captures,
// which the test looks for.
[[gnu::noinline]] void ThrowFromASlot() {
    throw std::out_of_range("index 7 outside the list");
}

[[gnu::noinline]] void ThrowFromAWorker() {
    throw std::runtime_error("worker failed");
}

// True when any line of the captured stack contains the function name; a plain substring match, so
// the demangled form of the frame does not matter.
bool NamesFrame(const QStringList& stack, const QString& function) {
    return std::any_of(stack.begin(), stack.end(),
                       [&](const QString& line) { return line.contains(function); });
}

struct LaunchRecord {
    QString Program;
    QStringList Arguments;
};

// Records what would have been started instead of starting it.
gui::TProgramLauncher Recorder(std::vector<LaunchRecord>& calls) {
    // The lambda holds the vector by reference, so the vector must outlive every window the
    // launcher is given to. It reports success so the window goes on as if the program had
    // started.
    return [&calls](const QString& program, const QStringList& arguments) {
        calls.push_back({program, arguments});
        return true;
    };
}

} // namespace

class ToolsTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exceptionInASlotReachesTheReport();
    void exceptionInAWorkerThreadReachesTheReportWithItsThread();
    void exceptionWindowSavesViewsAndSendsOnlyWithAServer();
    void updateWindowSaysWhenNoServerIsConfigured();
    void updateWindowStartsOnlyASignedInstaller_data();
    void updateWindowStartsOnlyASignedInstaller();
    void updateWindowCancelRemovesThePartialInstaller();
    void updateWindowSaysWhenTheVersionIsCurrent();
    void startUpCheckOpensTheWindowOnlyForANewerVersion();

private:
    TToolSettings Settings() const;
    std::unique_ptr<TestHttpsServer> FServer;
    std::unique_ptr<TestSigningKey> FKey;
};

void ToolsTests::initTestCase() {
    FServer = std::make_unique<TestHttpsServer>();
    QString error;
    QVERIFY2(FServer->Start(&error), qPrintable(error));
    FKey = std::make_unique<TestSigningKey>();
}

// Update settings aimed at the running test server, its certificate and the test key. The
// error-log fields stay empty, so these windows offer no sending.
TToolSettings ToolsTests::Settings() const {
    TToolSettings s;
    s.UpdateHost = FServer->Host();
    s.UpdateCertificates = FServer->CertificatePath();
    s.UpdatePublicKey = FKey->PublicKeyBase64();
    return s;
}

void ToolsTests::exceptionInASlotReachesTheReport() {
    gui::TExceptionHandler* handler = gui::TExceptionHandler::Instance();
    QVERIFY(handler);
    std::vector<TReportedError> reports;
    // Reports arrive through the sink instead of a visible window. The sink is reset to empty
    // afterwards so later tests do not push into this test's local vector.
    handler->SetReportSink([&reports](const TReportedError& error) { reports.push_back(error); });
    // The throw happens inside an event delivered by the event loop, which is where the handler
    // must catch it; QTRY_COMPARE spins that loop until the report comes.
    QTimer::singleShot(0, this, [] { ThrowFromASlot(); });
    QTRY_COMPARE(reports.size(), std::size_t{1});
    handler->SetReportSink({});
    QCOMPARE(reports[0].ClassName, u"std::out_of_range"_s);
    QCOMPARE(reports[0].Message, u"index 7 outside the list"_s);
    // A report from the main thread carries no thread description; only handed-over worker
    // exceptions have one.
    QVERIFY(reports[0].ThreadDescription.isEmpty());
    QVERIFY2(NamesFrame(reports[0].CallStack, u"ThrowFromASlot"_s),
             qPrintable(reports[0].CallStack.join(u'\n')));
    // The program goes on: the next event is handled as usual.
    bool later = false;
    QTimer::singleShot(0, this, [&later] { later = true; });
    QTRY_VERIFY(later);
}

void ToolsTests::exceptionInAWorkerThreadReachesTheReportWithItsThread() {
    gui::TExceptionHandler* handler = gui::TExceptionHandler::Instance();
    QVERIFY(handler);
    std::vector<TReportedError> reports;
    bool workerWaited = false;
    // The sink checks that it runs on the main thread even though the exception was raised on the
    // worker.
    handler->SetReportSink([&](const TReportedError& error) {
        QCOMPARE(QThread::currentThread(), qApp->thread()); // shown in the main thread
        reports.push_back(error);
    });
    std::thread worker([&] {
        try {
            ThrowFromAWorker();
        } catch (...) {
            gui::HandOverThreadException(std::current_exception(), u"E-mail scan"_s);
            // Reading reports here is only sound because HandOverThreadException returns after the
            // main thread has made the report; a non-empty vector is what proves that wait.
            workerWaited = !reports.empty(); // the report was made before the worker went on
        }
    });
    QTRY_COMPARE(reports.size(), std::size_t{1});
    // Joined before the sink is cleared, so the worker never outlives the vector and flag it
    // captures.
    worker.join();
    handler->SetReportSink({});
    QVERIFY(workerWaited);
    QCOMPARE(reports[0].ThreadDescription, u"E-mail scan"_s);
    QVERIFY(BuildExceptionReport(reports[0]).contains(u"  Thread: E-mail scan"_s));
    QVERIFY2(NamesFrame(reports[0].CallStack, u"ThrowFromAWorker"_s),
             qPrintable(reports[0].CallStack.join(u'\n')));
}

void ToolsTests::exceptionWindowSavesViewsAndSendsOnlyWithAServer() {
    const QStringList log{u"Exception:"_s, u" Message: Größe & more"_s};
    {
        // Empty settings mean no error-log server, so Send is hidden while Save and View stay
        // visible.
        gui::TExceptionForm form(log, u"Größe & more"_s, TToolSettings{});
        QCOMPARE(form.windowTitle(), u"Application Error"_s);
        QVERIFY(!form.actSendErrorLog->isVisible());
        QVERIFY(form.actSaveErrorLog->isVisible());
        QVERIFY(form.actViewErrorLog->isVisible());

        TempTree tree;
        const QString path = tree.path(u"Kestrix.Error.txt"_s);
        // An empty string means success; a failure returns a message, as the save into a folder
        // that does not exist shows.
        QCOMPARE(form.SaveErrorLogTo(path), QString());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), ReportFileBytes(log));
        QVERIFY(!form.SaveErrorLogTo(tree.path(u"missing/folder/x.txt"_s)).isEmpty());

        std::vector<LaunchRecord> calls;
        form.SetLauncher(Recorder(calls));
        // Viewing writes a copy of the report to a file and hands its path to xdg-open as the only
        // argument. The folder it writes into must be readable by the owner only (mode 0700), as
        // the stat check shows.
        QCOMPARE(form.ViewErrorLog(), QString());
        QCOMPARE(calls.size(), std::size_t{1});
        QCOMPARE(calls[0].Program, u"xdg-open"_s);
        const QString viewed = calls[0].Arguments.value(0);
        QFile shown(viewed);
        QVERIFY(shown.open(QIODevice::ReadOnly));
        QCOMPARE(shown.readAll(), ReportFileBytes(log));
        struct stat st {};
        QCOMPARE(stat(QFileInfo(viewed).absolutePath().toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // The file and then its now-empty folder are removed, since the window leaves them for the
        // viewer.
        QFile::remove(viewed);
        QDir().rmdir(QFileInfo(viewed).absolutePath());
    }
    TToolSettings withServer;
    withServer.ErrorLogHost = FServer->Host();
    withServer.ErrorLogPath = u"/errors"_s;
    withServer.UpdateCertificates = FServer->CertificatePath();
    gui::TExceptionForm form(log, u"x"_s, withServer);
    QVERIFY(form.actSendErrorLog->isVisible());
    // The server's answer is shown in a box; it is closed when it comes.
    QString answer;
    // SendErrorLog shows its answer in a modal box and only returns when that box closes. A timer
    // polling every 50 ms is therefore the only way to read the box and close it from the test.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer = box->text();
            box->close();
        }
    });
    closer.start(50);
    QCOMPARE(form.SendErrorLog(), QString());
    closer.stop();
    QCOMPARE(answer, u"Thank you, report 42 received."_s);
    // After one successful send the action is disabled, so the same report cannot be posted twice.
    QVERIFY(!form.actSendErrorLog->isEnabled()); // sent once
    QFile posted(FServer->Root() + u"/posted.txt"_s);
    QVERIFY(posted.open(QIODevice::ReadOnly));
    // The server stores the posted body, which is the log lines joined with CRLF.
    QCOMPARE(QString::fromUtf8(posted.readAll()), log.join(u"\r\n"_s));

    // An answer with markup and a link is shown as the text it is: no link to open.
    withServer.ErrorLogPath = u"/link"_s;
    gui::TExceptionForm linked(log, u"x"_s, withServer);
    // Starts as rich text so the comparison fails if no box was ever seen.
    Qt::TextFormat format = Qt::RichText;
    answer.clear();
    QTimer linkCloser;
    connect(&linkCloser, &QTimer::timeout, this, [&answer, &format] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer = box->text();
            format = box->textFormat();
            box->close();
        }
    });
    linkCloser.start(50);
    QCOMPARE(linked.SendErrorLog(), QString());
    linkCloser.stop();
    QCOMPARE(answer, u"Thanks. <a href=\"https://example.invalid/\">Open this</a> <b>bold</b>"_s);
    QCOMPARE(format, Qt::PlainText);
}

void ToolsTests::updateWindowSaysWhenNoServerIsConfigured() {
    // With no update host, the check ends at once with a hint to the settings and no network
    // activity, leaving the window idle with only Close.
    gui::TfrmAutoUpdate form(TToolSettings{});
    form.show();
    form.CheckForUpdate();
    QVERIFY(form.lblStatus->text().contains(u"No update server is configured: enter one under Settings"_s));
    QVERIFY(!form.IsBusy());
    QVERIFY(form.btnDownload->isHidden());
    QCOMPARE(form.btnCancel->text(), u"Close"_s);
}

void ToolsTests::updateWindowStartsOnlyASignedInstaller_data() {
    QTest::addColumn<bool>("signedRight");
    QTest::newRow("signed") << true;
    QTest::newRow("signed with another key") << false;
}

void ToolsTests::updateWindowStartsOnlyASignedInstaller() {
    QFETCH(bool, signedRight);
    // Large enough that downloading takes several reads; the exact size is not checked.
    const QByteArray package = QByteArray("!<arch>\n") + QByteArray(150000, 'k');
    FServer->PutFile(u"files/kestrix_99.0.deb"_s, package);
    const TestSigningKey other;
    // The offer is signed either with the key the window trusts or with a second key it does not
    // know. The second row must be rejected at the check.
    FServer->PutFile(u"files/autoupdate.txt"_s,
                     UpdateInfoText(SignedOffer(signedRight ? *FKey : other, u"99.0.0.0"_s,
                                                FServer->Url(u"/files/kestrix_99.0.deb"_s), package)));
    gui::TfrmAutoUpdate form(Settings());
    std::vector<LaunchRecord> calls;
    form.SetLauncher(Recorder(calls));
    QStringList started;
    connect(&form, &gui::TfrmAutoUpdate::InstallerStarted, this,
            [&started](const QString& p) { started << p; });
    form.show();
    form.CheckForUpdate();
    // The check runs in the background; IsBusy going false marks its end.
    QTRY_VERIFY(!form.IsBusy());
    if (!signedRight) { // refused at the check: no Download is offered
        QVERIFY2(form.lblStatus->text().startsWith(u"Automatic Update failed:<br/>"_s),
                 qPrintable(form.lblStatus->text()));
        QVERIFY(form.lblStatus->text().contains(u"not valid"_s));
        QVERIFY(form.btnDownload->isHidden());
        QVERIFY(form.UpdateFileName().isEmpty());
        QVERIFY(calls.empty());
        return;
    }
    QVERIFY2(
        form.lblStatus->text().contains(u"Press Download button to start downloading version 99.0.0.0"_s),
        qPrintable(form.lblStatus->text()));
    QVERIFY(form.btnDownload->isVisible());
    // The first click downloads; the same button then turns into Install, and the second click
    // launches the file through xdg-open and emits InstallerStarted with its path.
    QTest::mouseClick(form.btnDownload, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsBusy(), 20000);
    QCOMPARE(form.btnDownload->text(), u"Install"_s);
    const QString installer = form.UpdateFileName();
    QVERIFY(installer.endsWith(u"/kestrix_99.0.deb"_s));
    QTest::mouseClick(form.btnDownload, Qt::LeftButton);
    QCOMPARE(calls.size(), std::size_t{1});
    QCOMPARE(calls[0].Program, u"xdg-open"_s);
    QCOMPARE(calls[0].Arguments, QStringList{installer});
    QCOMPARE(started, QStringList{installer});
    // The installer is left on disk after launching because the package installer still needs it.
    // The test removes it and its folder itself.
    QVERIFY(QFileInfo::exists(installer)); // kept for the package installer
    QFile::remove(installer);
    QDir().rmdir(QFileInfo(installer).absolutePath());
}

void ToolsTests::updateWindowCancelRemovesThePartialInstaller() {
    const QByteArray package(600000, 's');
    FServer->PutFile(u"files/slow.deb"_s, package);
    gui::TfrmAutoUpdate form(Settings());
    std::vector<LaunchRecord> calls;
    form.SetLauncher(Recorder(calls));
    form.show();
    // ShowOffered skips the check and goes straight to an offer. The test relies on the download
    // still running when Cancel is clicked, and waits for the first bytes on disk so there is a
    // partial file to remove.
    form.ShowOffered(SignedOffer(*FKey, u"99.0.0.0"_s, FServer->Url(u"/slow/files/slow.deb"_s), package));
    form.DownloadUpdate();
    QVERIFY(form.IsBusy());
    const QString partial = form.UpdateFileName();
    QTRY_VERIFY(QFileInfo(partial).size() > 0);
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    // Cancel only asks the download to stop. The button stays disabled until the download has
    // actually ended, and then the partial file and its folder are gone.
    QVERIFY(!form.btnCancel->isEnabled()); // until the download has ended
    QTRY_VERIFY(!form.IsBusy());
    QCOMPARE(form.lblStatus->text(), u"Automatic Update is cancelled."_s);
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(QFileInfo(partial).absolutePath()));
    QCOMPARE(form.btnCancel->text(), u"Close"_s);
    QVERIFY(calls.empty());

    // A window that goes away in the middle of a download takes its partial file along.
    QString orphan;
    {
        // Destroying the window mid-download must also delete its partial file; the scope ends
        // with the download still running.
        gui::TfrmAutoUpdate closing(Settings());
        closing.ShowOffered(
            SignedOffer(*FKey, u"99.0.0.0"_s, FServer->Url(u"/slow/files/slow.deb"_s), package));
        closing.DownloadUpdate();
        orphan = closing.UpdateFileName();
        QTRY_VERIFY(QFileInfo(orphan).size() > 0);
    }
    QVERIFY(!QFileInfo::exists(orphan));
}

void ToolsTests::updateWindowSaysWhenTheVersionIsCurrent() {
    FServer->PutFile(
        u"files/autoupdate.txt"_s,
        (u"Version: 0.0.0.1\nDownloadUrl: "_s + FServer->Url(u"/files/k.deb"_s) + u"\n"_s).toUtf8());
    gui::TfrmAutoUpdate form(Settings());
    form.show();
    form.CheckForUpdate();
    QTRY_VERIFY(!form.IsBusy());
    QCOMPARE(form.lblStatus->text(), u"You already have the most recent version of Kestrix."_s);
    QVERIFY(form.btnDownload->isHidden());

    // A newer version without a download address is treated as no update, so the status still
    // reports the current version.
    FServer->PutFile(u"files/autoupdate.txt"_s, "Version: 99.0.0.0\n"); // no address
    form.CheckForUpdate();
    QTRY_VERIFY(!form.IsBusy());
    QCOMPARE(form.lblStatus->text(), u"You already have the most recent version of Kestrix."_s);

    TToolSettings wrongPath = Settings();
    // Appending a path to the host makes the server answer 404, which shows as the failure text
    // with the HTTP code.
    wrongPath.UpdateHost = FServer->Host() + u"/nothing-here"_s;
    gui::TfrmAutoUpdate failing(wrongPath);
    failing.show();
    failing.CheckForUpdate();
    QTRY_VERIFY(!failing.IsBusy());
    QCOMPARE(failing.lblStatus->text(), u"Automatic Update failed:<br/>HTTP Error: 404."_s);
}

void ToolsTests::startUpCheckOpensTheWindowOnlyForANewerVersion() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TIniFile ini;
    QVERIFY(ini.Load(folders.SettingsPath()));
    const TToolSettings settings = Settings();
    // The start-up check reads its update settings from the ini file, so the test server and key
    // are written there before the form is made.
    ini.WriteString(u"AutoUpdate"_s, u"UpdateHost"_s, settings.UpdateHost);
    ini.WriteString(u"AutoUpdate"_s, u"UpdateCertificates"_s, settings.UpdateCertificates);
    ini.WriteString(u"AutoUpdate"_s, u"UpdatePublicKey"_s, settings.UpdatePublicKey);
    QVERIFY(ini.Save(folders.SettingsPath()));
    const auto form = MakeForm(folders);
    const auto checkDone = [&form] {
        // The check counts as finished when the form no longer owns any TDownloadThread child.
        return form->findChildren<TDownloadThread*>().isEmpty();
    };

    // The same version: nothing is shown.
    FServer->PutFile(
        u"files/autoupdate.txt"_s,
        (u"Version: 0.0.0.1\nDownloadUrl: "_s + FServer->Url(u"/files/k.deb"_s) + u"\n"_s).toUtf8());
    gui::CheckForUpdateOnStartup(form.get());
    // Checked right after the call to show the check runs asynchronously rather than blocking
    // start-up.
    QVERIFY(!checkDone());
    QTRY_VERIFY(checkDone());
    // Lets any window posted by the finished check open before asserting that none did.
    DeliverPostedEvents();
    QVERIFY(!QApplication::activeModalWidget());

    // A newer version that could not be installed (no signature): nothing is shown either.
    FServer->PutFile(
        u"files/autoupdate.txt"_s,
        (u"Version: 99.0.0.0\nDownloadUrl: "_s + FServer->Url(u"/files/k.deb"_s) + u"\n"_s).toUtf8());
    gui::CheckForUpdateOnStartup(form.get());
    QTRY_VERIFY(checkDone());
    DeliverPostedEvents();
    QVERIFY(!QApplication::activeModalWidget());

    // A newer signed version opens the window on it, with Download offered.
    FServer->PutFile(u"files/autoupdate.txt"_s,
                     UpdateInfoText(SignedOffer(*FKey, u"99.0.0.0"_s, FServer->Url(u"/files/k.deb"_s), "k")));
    QString shown;
    // The window is read and closed by Cancel as soon as it opens modally; Answered turns true
    // once that has happened.
    ModalAnswer close([&shown](QWidget* window) {
        if (auto* update = qobject_cast<gui::TfrmAutoUpdate*>(window)) {
            shown = update->lblStatus->text();
            update->btnCancel->click();
        }
    });
    gui::CheckForUpdateOnStartup(form.get());
    QTRY_VERIFY(close.Answered());
    QVERIFY2(shown.contains(u"version 99.0.0.0"_s), qPrintable(shown));
}

std::unique_ptr<QObject> MakeToolsTests() {
    return std::make_unique<ToolsTests>();
}

} // namespace kestrix::test

#include "tools_test.moc"
