#include "guisupport.h"

#include "core/results/resultlist.h"
#include "core/settings/settingsfile.h"
#include "gui/results/resultview.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace kestrix::test {

using namespace Qt::StringLiterals;

// The three folders end in '/', so SettingsPath can append a file name with no separator.
TestFolders::TestFolders() {
    for (const QString& name : {u"user"_s, u"shared"_s, u"program"_s})
        FTree.mkdir(name);
    FFolders = {FTree.path(u"user"_s) + u'/', FTree.path(u"shared"_s) + u'/',
                FTree.path(u"program"_s) + u'/'};
}

QString TestFolders::SettingsPath() const {
    return FFolders.UserDataFolder + QString::fromUtf16(SettingsFileName);
}

// qFatal stops the whole run, not only the current test: no test can mean anything without its
// settings file.
void TestFolders::SaveSettings(const TKestrixSettings& settings) const {
    if (!SaveSettingsFile(SettingsPath(), settings))
        qFatal("cannot write the test settings");
}

// The read gets the test's user data folder through the context, the same folder the file was
// written to.
TKestrixSettings TestFolders::LoadSettings() const {
    TSettingsReadContext context;
    context.UserDataFolder = FFolders.UserDataFolder;
    return LoadSettingsFile(SettingsPath(), context);
}

TKestrixSettings FreshSettings() {
    TKestrixSettings s;
    s.MaximizeOnStartup = false;
    s.CompareMode = TCompareMode::cmCRC32;
    s.SkipTempFiles = false; // the test trees live in the temporary folder
    return s;
}

// The window receives the test's folders and the given arguments, so it reads the settings a test
// saved there beforehand.
std::unique_ptr<gui::TMainForm> MakeForm(const TestFolders& folders, const QStringList& arguments) {
    return std::make_unique<gui::TMainForm>(gui::TMainFormOptions{folders.Folders(), arguments});
}

// qobject_cast gives null if the tree's model is not a QFileSystemModel.
QFileSystemModel* ShellModel(const gui::TMainForm& form) {
    return qobject_cast<QFileSystemModel*>(Child<QTreeView>(form, "ShellTreeView1")->model());
}

// Polls every 20 ms. A modal's exec runs its own event loop, so the timer fires while the caller
// is still blocked in the call that opened it. The first visible modal stops the timer, so the
// action runs once. Answered is set before the action runs, and Text is filled only for message
// boxes, while Caption is taken from any modal.
ModalAnswer::ModalAnswer(std::function<void(QWidget*)> act) : FAct(std::move(act)) {
    FTimer.setInterval(20);
    // The timer itself is the connection's context, so the lambda's captured this cannot outlive
    // it.
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        FTimer.stop();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            FText = box->text();
        FCaption = modal->windowTitle();
        FAnswered = true;
        FAct(modal);
    });
    FTimer.start();
}

// Polls every 10 ms and keeps running after each answer, so a chain of windows is answered in
// order until Stop or destruction.
ModalScript::ModalScript(std::function<void(QWidget*)> answer) : FAnswer(std::move(answer)) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // Progress windows show on their own when a step lasts; they need no answer.
        if (modal == nullptr || !modal->isVisible() || FHandled.contains(modal) ||
            qobject_cast<QProgressDialog*>(modal) != nullptr)
            return;
        // A QPointer entry is tracked by Qt and becomes null when its window is deleted, so a
        // deleted window no longer matches in contains.
        FHandled.append(QPointer<QWidget>(modal));
        const auto* box = qobject_cast<QMessageBox*>(modal);
        // Each entry reads "object name: text", using the box text for message boxes and the
        // window title otherwise.
        Seen << modal->objectName() + u": "_s + (box != nullptr ? box->text() : modal->windowTitle());
        // Answered from the event loop, not from the timer's own call: a timer does not fire
        // while its call runs, and the answer may open the next window.
        QTimer::singleShot(0, modal, [this, modal] { FAnswer(modal); });
    });
    FTimer.start();
}

// The prefix includes the colon, so Count("Confirm") matches "Confirm: ..." but not "ConfirmAll:
// ...".
int ModalScript::Count(const QString& name) const {
    return static_cast<int>(
        std::count_if(Seen.begin(), Seen.end(), [&](const QString& s) { return s.startsWith(name + u':'); }));
}

void DeliverPostedEvents() {
    // A few rounds: an event may post another, a deferred delete runs only at its own loop level.
    for (int round = 0; round < 4; ++round) {
        // Posted events are delivered first, then deferred deletes explicitly, then anything else
        // pending, including timers, in each of the four rounds.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The int is cast to QMessageBox::StandardButton; anything other than a message box stops the run
// with its class and title.
void ClickButton(QWidget* box, int standardButton) {
    auto* messageBox = qobject_cast<QMessageBox*>(box);
    if (messageBox == nullptr)
        qFatal("not a message box: %s %s", box->metaObject()->className(), qPrintable(box->windowTitle()));
    messageBox->button(static_cast<QMessageBox::StandardButton>(standardButton))->click();
}

// The search may take up to 60 s to show its summary; closing it then has 5 s to clear
// SummaryForm.
bool ScanAndCloseSummary(gui::TMainForm& form) {
    form.StartButtonClick();
    if (!QTest::qWaitFor([&form] { return form.SummaryForm() != nullptr; }, 60000))
        return false;
    form.SummaryForm()->Button()->click();
    return QTest::qWaitFor([&form] { return form.SummaryForm() == nullptr; }, 5000);
}

// Settings are saved before the window is made, and the window is shown and exposed before the
// scan, so the summary waits on a live window.
bool ScannedWindow::Open(const TKestrixSettings& settings, const QStringList& arguments) {
    Folders.SaveSettings(settings);
    Form = MakeForm(Folders, arguments);
    Form->resize(1000, 700);
    Form->show();
    return QTest::qWaitForWindowExposed(Form.get()) && ScanAndCloseSummary(*Form);
}

// A linear scan over the model's rows comparing each row's full path with the tree path; the first
// match wins.
int ScannedWindow::RowOf(const QString& relative) const {
    const ScanState& state = Form->State();
    for (int row = 0; row < Child<gui::TResultView>(*Form, "AdvListView1")->Model()->rowCount(); ++row)
        if (state.FullPath(FileAtRow(state, row)) == Tree.path(relative))
            return row;
    return -1;
}

void ScannedWindow::Focus(int row) const {
    gui::TResultView* view = Child<gui::TResultView>(*Form, "AdvListView1");
    view->setFocus();
    // The current index is set in the check column, so the whole row becomes current with the
    // focus on the list.
    view->setCurrentIndex(view->Model()->index(row, view->Model()->CheckColumn()));
}

void MakeDuplicateTree(const TempTree& tree) {
    tree.write(u"a/alpha.txt"_s, "alpha");
    tree.write(u"b/alpha copy.txt"_s, "alpha");
    tree.write(u"b/sub/alpha.txt"_s, "alpha");
    tree.writeSized(u"a/big.bin"_s, 3000, 'z');
    tree.writeSized(u"c/big.bin"_s, 3000, 'z');
    tree.write(u"a/unique1.txt"_s, "one of a kind");
    tree.write(u"c/unique2.txt"_s, "another one, longer");
}

// Writes a shell script named xdg-open into its own temporary folder. Only the owner may read,
// write and run it. The folder is put in front of the saved PATH, so the program finds this script
// before any system launcher.
DesktopLauncher::DesktopLauncher() : FOldPath(qgetenv("PATH")) {
    const QString script = FBin.write(u"xdg-open"_s, "#!/bin/sh\n"
                                                     "here=$(dirname \"$0\")\n"
                                                     "printf '%s\\n' \"$1\" >> \"$here/opened\"\n"
                                                     "if [ -f \"$here/fail\" ]; then\n"
                                                     "  cat \"$here/fail\" >&2\n"
                                                     "  exit 3\n"
                                                     "fi\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script appends its first argument as one line to "opened" beside itself; if a "fail"
    // file is there, it prints that file to standard error and exits with status 3.
    qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FOldPath);
}

// PATH goes back to the value read at construction, and the temporary folder goes with the object.
DesktopLauncher::~DesktopLauncher() {
    qputenv("PATH", FOldPath);
}

// Nothing opened yet means no file, hence an empty list. The final newline leaves an empty last
// item, which removeAll drops.
QStringList DesktopLauncher::Opened() const {
    QFile file(FBin.path(u"opened"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

// Only the record is removed; a fail file written earlier stays in force.
void DesktopLauncher::Clear() const {
    QFile::remove(FBin.path(u"opened"_s));
}

// The script checks for the file on every run, so every launch after this call fails until the
// object ends.
void DesktopLauncher::FailWith(const QByteArray& message) const {
    FBin.write(u"fail"_s, message + '\n');
}

} // namespace kestrix::test
