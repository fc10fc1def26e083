#pragma once

#include "core/base/datafolders.h"
#include "core/settings/settings.h"
#include "gui/app/mainform.h"
#include "support/tempdir.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QPointer>
#include <QSemaphore>
#include <QTimer>

class QAbstractButton;
class QFileSystemModel;
class QMessageBox;

namespace kestrix::test {

// The data folders of one test, inside a temporary folder: nothing of the user's is read or written.
class TestFolders {
public:
    TestFolders();
    const TDataFolders& Folders() const { return FFolders; }
    QString SettingsPath() const;
    void SaveSettings(const TKestrixSettings& settings) const;
    TKestrixSettings LoadSettings() const;
    const TempTree& Tree() const { return FTree; }

private:
    TempTree FTree;
    TDataFolders FFolders;
};

// Settings as a new user has them, except that the window does not start maximised and the
// temporary folder, where the test trees are, is searched.
TKestrixSettings FreshSettings();

// A control of a window, found by its object name (the main window keeps its controls to itself).
// There must be exactly one: a renamed or doubled name stops the run.
template <class T> T* Child(const QObject& parent, const char* name) {
    const QList<T*> found = parent.findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1)
        qFatal("%d objects of type %s named %s", static_cast<int>(found.size()),
               T::staticMetaObject.className(), name);
    return found.front();
}

// The model of the main window's folder tree (made anew by F5).
QFileSystemModel* ShellModel(const gui::TMainForm& form);

// A main window on the test's folders.
std::unique_ptr<gui::TMainForm> MakeForm(const TestFolders& folders, const QStringList& arguments = {});

// Holds the walk at its first folder until released, so a test can act while it runs.
struct WalkGate {
    std::atomic<bool> Entered{false};
    QSemaphore Gate;
    void Probe() {
        Entered = true;
        Gate.acquire();
        Gate.release();
    }
};

// Acts on the next modal window that opens (a message box, a dialog), once.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> act);
    bool Answered() const { return FAnswered; }
    QString Text() const { return FText; } // the message box's text, when it was one
    QString Caption() const { return FCaption; }

private:
    QTimer FTimer;
    std::function<void(QWidget*)> FAct;
    bool FAnswered = false;
    QString FText;
    QString FCaption;
};

// Answers every modal window that opens, by a script that looks at each in turn, and keeps what
// each showed (object name and text) in order. Progress windows need no answer and are passed by.
class ModalScript {
public:
    explicit ModalScript(std::function<void(QWidget*)> answer);
    void Stop() { FTimer.stop(); }
    QStringList Seen;
    // How many windows of a name were shown.
    int Count(const QString& name) const;

private:
    QTimer FTimer;
    std::function<void(QWidget*)> FAnswer;
    QList<QPointer<QWidget>> FHandled;
};
// Delivers the events already posted and those they post in turn, deferred deletes included: a
// check that something did not happen then comes after every reaction already on its way, without
// guessing a time to sleep.
void DeliverPostedEvents();

// Clicks a standard button of a message box.
void ClickButton(QWidget* box, int standardButton);

// Starts a search with the Start button and waits for its summary window, which it then closes.
// False when the search did not end within a minute.
bool ScanAndCloseSummary(gui::TMainForm& form);

// A shown main window on a tree of its own, scanned with the Start button.
struct ScannedWindow {
    TestFolders Folders;
    TempTree Tree;
    std::unique_ptr<gui::TMainForm> Form;

    // Saves the settings, opens the window (with `arguments`) and scans; false on a failure.
    bool Open(const TKestrixSettings& settings, const QStringList& arguments);
    // The row that shows the file at a path relative to the tree; -1 when none does.
    int RowOf(const QString& relative) const;
    // Makes a row the focused row of the list (the list gets the focus).
    void Focus(int row) const;
};

// The desktop's launcher as the program finds it on PATH (xdg-open): records every target it is
// handed, one a line, and fails as a real one does when told to. PATH is restored at the end.
class DesktopLauncher {
public:
    DesktopLauncher();
    ~DesktopLauncher();
    DesktopLauncher(const DesktopLauncher&) = delete;
    DesktopLauncher& operator=(const DesktopLauncher&) = delete;

    QStringList Opened() const;
    void Clear() const;
    // From now on: `message` on its error output and exit status 3 ("no method available").
    void FailWith(const QByteArray& message) const;

private:
    TempTree FBin;
    QByteArray FOldPath;
};

// A tree with two duplicate groups and single files:
//   group of three "alpha" files (5 bytes) in a/, b/, b/sub/; group of two 3000-byte files;
//   two unique files.
void MakeDuplicateTree(const TempTree& tree);

} // namespace kestrix::test
