#pragma once

#include "core/base/datafolders.h"
#include "core/settings/settings.h"
#include "gui/app/mainform.h"
#include "support/tempdir.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QSemaphore>
#include <QTimer>

class QAbstractButton;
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

// A tree with two duplicate groups and single files:
//   group of three "alpha" files (5 bytes) in a/, b/, b/sub/; group of two 3000-byte files;
//   two unique files.
void MakeDuplicateTree(const TempTree& tree);

} // namespace kestrix::test
