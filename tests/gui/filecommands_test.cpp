/*
 * Checks how the result list's file commands reach the desktop: opening a file, showing its
 * folder, showing its properties, opening the trash and opening Help. DesktopLauncher from
 * guisupport records what the launcher is asked to open, or makes it fail with a given text. When
 * a session bus is reachable, FileManagerService takes the file manager's D-Bus name and records
 * the calls instead. Each test scans a temporary tree in a ScannedWindow and points the trash into
 * that tree before running commands. It then checks the launcher's URLs, the D-Bus calls, the
 * folders created on disk and the message box texts.
 */
#include "core/platform/filenames.h"
#include "core/results/resultlist.h"
#include "gui/actions/fileactions.h"
#include "gui/results/filepropertiesform.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Stands in for the desktop's file manager on a private session bus: records what it is asked.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per D-Bus call, in arrival order, written as the method name followed by the URIs
    // joined by spaces; the test compares the whole list at once.
    QStringList Calls;

public Q_SLOTS:
    // The unnamed second argument of each slot is accepted but not recorded.
    void ShowItems(const QStringList& uris, const QString&) { Calls << u"ShowItems "_s + uris.join(u' '); }
    void ShowItemProperties(const QStringList& uris, const QString&) {
        Calls << u"ShowItemProperties "_s + uris.join(u' ');
    }
    void ShowFolders(const QStringList& uris, const QString&) {
        Calls << u"ShowFolders "_s + uris.join(u' ');
    }
};

// Looks through the top-level widgets and returns the first visible properties window, or nullptr
// when none is open.
gui::TFilePropertiesForm* OpenPropertiesForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<gui::TFilePropertiesForm*>(w); form != nullptr && form->isVisible())
            return form;
    return nullptr;
}

} // namespace

class FileCommandTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandsReachTheFileManagerOrFallBack();
    void whatTheLauncherSaysIsShown();
};

void FileCommandTests::commandsReachTheFileManagerOrFallBack() {
    ScannedWindow w;
    w.Tree.write(u"dir #1/alpha copy.txt"_s, "alpha");
    w.Tree.write(u"b/alpha.txt"_s, "alpha");
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));
    // No trash yet, as for a user who never trashed a file.
    w.Form->FileActions()->Trash =
        actions::TTrashEnv{EncodeFileName(w.Tree.path(u"data/Trash"_s)), ::getuid()};
    // The key presses below go to this view, and the popup menu's trash action is triggered
    // directly.
    gui::TResultView* view = Child<gui::TResultView>(*w.Form, "AdvListView1");
    QAction* openTrash = w.Form->ResultCommands()->PopupMenu1()->Item(TResultMenuItem::OpenRecycleBin);
    // File URLs are percent-encoded: "dir #1/alpha copy.txt" becomes
    // "dir%20%231/alpha%20copy.txt", with the space as %20 and # as %23.
    const QString root = u"file://"_s + w.Tree.path();
    const QString fileUrl = root + u"/dir%20%231/alpha%20copy.txt"_s;
    const int row = w.RowOf(u"dir #1/alpha copy.txt"_s);
    DesktopLauncher desktop;

    w.Focus(row);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(desktop.Opened(), QStringList{fileUrl});
    // A double-click on column 1 of the focused row opens the same file again, so the launcher has
    // recorded the URL twice.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualRect(view->model()->index(row, 1)).center());
    QTRY_COMPARE(desktop.Opened(), (QStringList{fileUrl, fileUrl}));
    // Clearing the record here means later checks see only the opens that follow.
    desktop.Clear();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        FileManagerService fileManager;
        // ExportAllSlots makes the three public slots callable as D-Bus methods on this object
        // path.
        QVERIFY(bus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.FileManager1"_s));
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        openTrash->trigger();
        QTRY_COMPARE(fileManager.Calls,
                     (QStringList{u"ShowItems "_s + fileUrl, u"ShowItemProperties "_s + fileUrl,
                                  u"ShowFolders trash:///"_s}));
        QVERIFY(desktop.Opened().isEmpty());
        // Dropping the name and object leaves the rest of the test without a file manager, whether
        // or not a bus was present.
        bus.unregisterService(u"org.freedesktop.FileManager1"_s);
        bus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    } else {
        qWarning("no session bus: only the ways without a file manager are tried");
    }

    // No file manager: the folder opens through the desktop, properties in the program's window,
    // and the trash is made so that there is one to show.
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    // Without the service, Ctrl+O opens the file's folder URL, with a trailing slash, through the
    // launcher.
    QTRY_COMPARE(desktop.Opened(), QStringList{root + u"/dir%20%231/"_s});
    openTrash->trigger();
    QTRY_COMPARE(desktop.Opened().size(), 2);
    // The trash opens as its files subfolder below the configured trash path.
    QCOMPARE(desktop.Opened()[1], root + u"/data/Trash/files/"_s);
    // Opening the trash creates both files and info, each with mode 0700, as checked here.
    for (const char* made : {"data/Trash/files", "data/Trash/info"}) {
        struct stat folder {};
        QCOMPARE(::stat(QFile::encodeName(w.Tree.path(QString::fromLatin1(made))).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 0777, 0700u);
    }

    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(OpenPropertiesForm() != nullptr);
    gui::TFilePropertiesForm* properties = OpenPropertiesForm();
    struct stat st {};
    // The file's own stat result gives the inode that the properties window must show.
    QCOMPARE(::stat(w.Tree.path(u"dir #1/alpha copy.txt"_s).toUtf8().constData(), &st), 0);
    QCOMPARE(properties->Value(u"Name"_s), u"alpha copy.txt"_s);
    QCOMPARE(properties->Value(u"Folder"_s), w.Tree.path(u"dir #1/"_s));
    // The file holds the five bytes "alpha", so the size reads 5 B in both of its forms.
    QCOMPARE(properties->Value(u"Size"_s), u"5 B (5 B)"_s);
    QCOMPARE(properties->Value(u"Inode"_s), QString::number(st.st_ino));
    QCOMPARE(properties->Value(u"Links"_s), u"1"_s);
    QVERIFY(properties->Value(u"Permissions"_s).startsWith(u"-rw"_s));
    properties->close();

    // A file gone from the disk: its folder still opens; properties say why there are none.
    const int gone = w.RowOf(u"b/alpha.txt"_s);
    QVERIFY(QFile::remove(w.Tree.path(u"b/alpha.txt"_s)));
    // Marking the row Deleted in the window's state, as well as removing the file, makes the list
    // treat the file as gone.
    FileAtRow(w.Form->State(), gone).Deleted = true;
    w.Focus(gone);
    desktop.Clear();
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(desktop.Opened(), QStringList{root + u"/b/"_s});
    // The answerer must exist before the key press, so that it can answer the box the command
    // opens.
    ModalAnswer box([](QWidget* b) { ClickButton(b, QMessageBox::Ok); });
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(box.Answered());
    // The box includes the system's error text for the missing file.
    QVERIFY(box.Text().contains(u"No such file or directory"_s));
}

// A desktop without a program for the type (or without a launcher at all): the user reads why,
// for the file commands, the trash, the export's opening and Help.
void FileCommandTests::whatTheLauncherSaysIsShown() {
    ScannedWindow w;
    MakeDuplicateTree(w.Tree);
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));
    w.Form->FileActions()->Trash = actions::TTrashEnv{EncodeFileName(w.Tree.path(u"trash"_s)), ::getuid()};
    DesktopLauncher desktop;
    const QByteArray said = "xdg-open: no method available for opening 'file:///x'";
    // From here on, every launch fails, and the launcher reports exactly this text.
    desktop.FailWith(said);
    gui::TResultView* view = Child<gui::TResultView>(*w.Form, "AdvListView1");
    w.Focus(w.RowOf(u"a/alpha.txt"_s));

    // Runs one command, answers its box with OK and expects "Cannot open \"<target>\".", a blank
    // line, then the launcher's own words.
    const auto answered = [&](const std::function<void()>& command, const QString& target) {
        ModalAnswer box([](QWidget* b) { ClickButton(b, QMessageBox::Ok); });
        command();
        QTRY_VERIFY(box.Answered());
        QCOMPARE(box.Text(), u"Cannot open \""_s + target + u"\".\n\n"_s + QString::fromLatin1(said));
    };
    answered([&] { QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier); }, w.Tree.path(u"a/alpha.txt"_s));
    // Without a file manager on the bus (a private bus here, or none at all).
    answered([&] { QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier); }, w.Tree.path(u"a/"_s));
    answered(
        [&] { w.Form->ResultCommands()->PopupMenu1()->Item(TResultMenuItem::OpenRecycleBin)->trigger(); },
        w.Tree.path(u"trash/files/"_s));
    // Help is only tried when the window has a help page, so the expected number of launches below
    // is three or four.
    if (!w.Form->HelpPage().isEmpty())
        answered([&] { w.Form->HelpButtonClick(); }, w.Form->HelpPage().toLocalFile());
    // Each failed command still reached the launcher, so every attempt is counted.
    QCOMPARE(desktop.Opened().size(), w.Form->HelpPage().isEmpty() ? 3 : 4);

    // A launcher that cannot even be found.
    qputenv("PATH", QFile::encodeName(w.Tree.path(u"empty"_s)));
    // PATH now names only a folder inside the temporary tree, so the launcher program is not
    // found, and the box must still name xdg-open.
    ModalAnswer none([](QWidget* b) { ClickButton(b, QMessageBox::Ok); });
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY(none.Answered());
    QVERIFY2(none.Text().contains(u"xdg-open"_s), qPrintable(none.Text()));
}

// The caller owns the returned test object.
std::unique_ptr<QObject> MakeFileCommandTests() {
    return std::make_unique<FileCommandTests>();
}

} // namespace kestrix::test

#include "filecommands_test.moc"
