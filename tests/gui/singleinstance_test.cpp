/*
 * Checks that the program runs once per runtime folder. The first TSingleInstance claims a lock
 * and listens on a socket in that folder. A second run of the real program sends its arguments
 * over the socket and exits. The arguments reach the main window through ArgumentsReceived, which
 * lists existing folders and reports the rest in the status bar. A second test shows that a lock
 * left by a process that is gone is taken over.
 */
#include "gui/app/folderlistbox.h"
#include "gui/app/singleinstance.h"
#include "guisupport.h"

#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

class SingleInstanceTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondInstanceHandsItsFoldersToTheFirstAndEnds();
    void aLockLeftByAGoneProcessIsTakenOver();
};

void SingleInstanceTests::secondInstanceHandsItsFoldersToTheFirstAndEnds() {
    TempTree runtime;
    gui::TSingleInstance first(runtime.path());
    QVERIFY(first.Claim());
    QVERIFY(first.IsListening());
    // The socket file grants no read or write permission to other users.
    QCOMPARE(QFile::permissions(runtime.path(u"Kestrix.socket"_s)) & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    // Tab 1 is chosen first, so the switch back to tab 0 can be seen.
    Child<QTabWidget>(*form, "AdvPageControl1")->setCurrentIndex(1);
    connect(&first, &gui::TSingleInstance::ArgumentsReceived, form.get(),
            &gui::TMainForm::AddFoldersFromInstance);
    const QString photos = folders.Tree().mkdir(u"photos"_s);

    // The real program, started a second time with a folder and a relative path.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the second run at the same runtime folder so it finds the first one's lock; the
    // offscreen platform needs no display.
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    second.setProcessEnvironment(env);
    // The relative argument is resolved against this working directory.
    second.setWorkingDirectory(folders.Tree().path());
    second.start(QStringLiteral(KESTRIX_GUI_PATH), {photos, u"user"_s, u"no-such-folder"_s});
    QVERIFY(second.waitForStarted());
    // The second run must end by itself with exit code 0 within 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QCOMPARE(Child<QTabWidget>(*form, "AdvPageControl1")->currentIndex(), 0);
    // Existing folders are listed with a trailing slash; the missing one is reported in status
    // panel 2.
    QCOMPARE(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->Entries(),
             (QStringList{photos + u'/', folders.Tree().path(u"user/"_s)}));
    QVERIFY(Child<gui::TFolderListBox>(*form, "DirectoriesListBox")->currentItem() != nullptr);
    QCOMPARE(form->StatusPanelText(2),
             u" Folder \"%1\" does not exist."_s.arg(folders.Tree().path(u"no-such-folder"_s)));
}

void SingleInstanceTests::aLockLeftByAGoneProcessIsTakenOver() {
    TempTree runtime;
    // QLockFile's form: process id, program name, host name. No process has this id.
    runtime.write(u"Kestrix.lock"_s, "2147483646\nkestrix\n" + QHostInfo::localHostName().toUtf8() + "\n");
    // A leftover socket file is present as well; Claim must still end up listening.
    runtime.write(u"Kestrix.socket"_s, "left behind");
    gui::TSingleInstance instance(runtime.path());
    QVERIFY(instance.Claim());
    QVERIFY(instance.IsListening());
}

std::unique_ptr<QObject> MakeSingleInstanceTests() {
    return std::make_unique<SingleInstanceTests>();
}

} // namespace kestrix::test

#include "singleinstance_test.moc"
