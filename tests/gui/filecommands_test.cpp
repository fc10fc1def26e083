#include "core/results/resultlist.h"
#include "gui/results/filepropertiesform.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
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
    QStringList Calls;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { Calls << u"ShowItems "_s + uris.join(u' '); }
    void ShowItemProperties(const QStringList& uris, const QString&) {
        Calls << u"ShowItemProperties "_s + uris.join(u' ');
    }
    void ShowFolders(const QStringList& uris, const QString&) {
        Calls << u"ShowFolders "_s + uris.join(u' ');
    }
};

// Receives what the program hands to the desktop's default handler for file URLs.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler(u"file"_s, this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QStringList Urls;

public Q_SLOTS:
    void Open(const QUrl& url) { Urls << QString::fromLatin1(url.toEncoded()); }
};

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
};

void FileCommandTests::commandsReachTheFileManagerOrFallBack() {
    ScannedWindow w;
    w.Tree.write(u"dir #1/alpha copy.txt"_s, "alpha");
    w.Tree.write(u"b/alpha.txt"_s, "alpha");
    w.Tree.mkdir(u"data/Trash/files"_s);
    qputenv("XDG_DATA_HOME", w.Tree.path(u"data"_s).toUtf8());
    QVERIFY(w.Open(FreshSettings(), {w.Tree.path()}));
    gui::TResultView* view = w.Form->AdvListView1;
    QAction* openTrash = w.Form->ResultCommands()->PopupMenu1()->Item(TResultMenuItem::OpenRecycleBin);
    const QString root = u"file://"_s + w.Tree.path();
    const QString fileUrl = root + u"/dir%20%231/alpha%20copy.txt"_s;
    const int row = w.RowOf(u"dir #1/alpha copy.txt"_s);
    UrlRecorder desktop;

    w.Focus(row);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(desktop.Urls, QStringList{fileUrl});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualRect(view->model()->index(row, 1)).center());
    QCOMPARE(desktop.Urls, (QStringList{fileUrl, fileUrl}));
    desktop.Urls.clear();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        FileManagerService fileManager;
        QVERIFY(bus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.FileManager1"_s));
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        openTrash->trigger();
        QTRY_COMPARE(fileManager.Calls,
                     (QStringList{u"ShowItems "_s + fileUrl, u"ShowItemProperties "_s + fileUrl,
                                  u"ShowFolders trash:///"_s}));
        QVERIFY(desktop.Urls.isEmpty());
        bus.unregisterService(u"org.freedesktop.FileManager1"_s);
        bus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    } else {
        qWarning("no session bus: only the ways without a file manager are tried");
    }

    // No file manager: the folder opens through the desktop, properties in the program's window.
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(desktop.Urls, QStringList{root + u"/dir%20%231/"_s});
    openTrash->trigger();
    QTRY_COMPARE(desktop.Urls.size(), 2);
    QCOMPARE(desktop.Urls[1], root + u"/data/Trash/files/"_s);

    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(OpenPropertiesForm() != nullptr);
    gui::TFilePropertiesForm* properties = OpenPropertiesForm();
    struct stat st {};
    QCOMPARE(::stat(w.Tree.path(u"dir #1/alpha copy.txt"_s).toUtf8().constData(), &st), 0);
    QCOMPARE(properties->Value(u"Name"_s), u"alpha copy.txt"_s);
    QCOMPARE(properties->Value(u"Folder"_s), w.Tree.path(u"dir #1/"_s));
    QCOMPARE(properties->Value(u"Size"_s), u"5 B (5 B)"_s);
    QCOMPARE(properties->Value(u"Inode"_s), QString::number(st.st_ino));
    QCOMPARE(properties->Value(u"Links"_s), u"1"_s);
    QVERIFY(properties->Value(u"Permissions"_s).startsWith(u"-rw"_s));
    properties->close();

    // A file gone from the disk: its folder still opens; properties say why there are none.
    const int gone = w.RowOf(u"b/alpha.txt"_s);
    QVERIFY(QFile::remove(w.Tree.path(u"b/alpha.txt"_s)));
    FileAtRow(w.Form->State(), gone).Deleted = true;
    w.Focus(gone);
    desktop.Urls.clear();
    QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(desktop.Urls, QStringList{root + u"/b/"_s});
    ModalAnswer box([](QWidget* b) { ClickButton(b, QMessageBox::Ok); });
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(box.Answered());
    QVERIFY(box.Text().contains(u"No such file or directory"_s));
    qunsetenv("XDG_DATA_HOME");
}

std::unique_ptr<QObject> MakeFileCommandTests() {
    return std::make_unique<FileCommandTests>();
}

} // namespace kestrix::test

#include "filecommands_test.moc"
