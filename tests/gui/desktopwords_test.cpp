/*
 * Collects every text the program's windows show in a chosen language and checks that none uses
 * another system's names for the trash, drives or user folders. ShownTexts gathers the localised
 * text constants, then walks the main form, the results popup menu, a settings form and a delete
 * form through AddTexts. ForeignWordsIn pairs each banned word with the text that holds it, for
 * the failure message. A second slot reads the German language file directly, to reach texts no
 * window shows.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/base/textconstants.h"
#include "gui/actions/deleteform.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/tools/settingsform.h"
#include "guisupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

// A Linux user reads the words of a Linux desktop: the trash, mount points and the user folders,
// never the names another system gives them, in every language the program ships.

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Matched as case-insensitive substrings, so a banned name inside a longer sentence is caught too.
const QStringList ForeignWords{u"Recycle Bin"_s,     u"Drive letter"_s, u"My Documents"_s,
                               u"My Pictures"_s,     u"My Music"_s,     u"My Videos"_s,
                               u"Meine Dokumente"_s, u"Meine Bilder"_s, u"Laufwerksbuchstabe"_s};

// Visits root and all its descendants. One object can add several texts: every widget adds its
// title and tool tip, mostly empty, and an action adds both its text and its tool tip.
void AddTexts(const QObject* root, QStringList& texts) {
    QList<const QObject*> objects{root};
    for (const QObject* child : root->findChildren<QObject*>())
        objects << child;
    for (const QObject* o : objects) {
        if (const auto* w = qobject_cast<const QWidget*>(o))
            texts << w->windowTitle() << w->toolTip();
        if (const auto* b = qobject_cast<const QAbstractButton*>(o))
            texts << b->text();
        if (const auto* l = qobject_cast<const QLabel*>(o))
            texts << l->text();
        if (const auto* g = qobject_cast<const QGroupBox*>(o))
            texts << g->title();
        if (const auto* m = qobject_cast<const QMenu*>(o))
            texts << m->title();
        if (const auto* t = qobject_cast<const QTabWidget*>(o))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (const auto* c = qobject_cast<const QComboBox*>(o))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (const auto* a = qobject_cast<const QAction*>(o))
            texts << a->text() << a->toolTip();
    }
}

// Every text the windows show in the current language, with the localised constants.
QStringList ShownTexts() {
    QStringList texts;
    for (const TextConstant& c : EnglishTextConstants())
        texts << LocalText(c.Name);
    TestFolders folders;
    const std::unique_ptr<gui::TMainForm> form = MakeForm(folders);
    AddTexts(form.get(), texts); // with the wizard, the mask and calculator windows it owns
    AddTexts(form->ResultCommands()->PopupMenu1(), texts);
    TKestrixSettings settings = FreshSettings();
    gui::TSettingsForm settingsForm(settings, {true, true}, nullptr);
    AddTexts(&settingsForm, texts);
    gui::TDeleteForm deleteForm(3, nullptr);
    AddTexts(&deleteForm, texts);
    // Drops the empty titles and tool tips, so that the size check in the test counts real texts.
    texts.removeAll(QString());
    return texts;
}

// Reports each hit as the word plus the whole text. A text holding two banned words is listed
// twice.
QStringList ForeignWordsIn(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts)
        for (const QString& word : ForeignWords)
            if (text.contains(word, Qt::CaseInsensitive))
                found << word + u" in: "_s + text;
    return found;
}

} // namespace

class DesktopWordsTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsSpeakOfTheTrashAndMountPoints_data();
    void windowsSpeakOfTheTrashAndMountPoints();
    void noLanguageFileNamesAnotherSystemsThings();
};

void DesktopWordsTests::windowsSpeakOfTheTrashAndMountPoints_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("trash");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("documents");
    QTest::newRow("English") << int(EnglishLangID) << u"Move files to the Trash"_s << u"Mount point"_s
                             << u"Documents"_s;
    QTest::newRow("German") << 0x0407 << u"Dateien in den Papierkorb verschieben"_s << u"Einhängepunkt"_s
                            << u"Dokumente"_s;
}

void DesktopWordsTests::windowsSpeakOfTheTrashAndMountPoints() {
    QFETCH(int, language);
    // Language files are registered before SetCurrentLanguageID can switch to one. The guard
    // switches back to English, so later tests read English.
    LanguageManager().RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
    const auto english = qScopeGuard([] { LanguageManager().SetCurrentLanguageID(EnglishLangID); });
    QVERIFY(LanguageManager().SetCurrentLanguageID(language));
    const QStringList texts = ShownTexts();
    // More than 300 texts shows that the walk really found the windows, so an empty list cannot
    // pass the foreign-word check by default.
    QVERIFY2(texts.size() > 300, qPrintable(QString::number(texts.size())));
    const QStringList foreign = ForeignWordsIn(texts);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
    // The Linux words are there, where the others were.
    QFETCH(QString, trash);
    QFETCH(QString, mountPoint);
    QFETCH(QString, documents);
    QVERIFY(texts.contains(trash));
    QVERIFY(texts.contains(mountPoint));
    QVERIFY(texts.contains(documents));
}

// Also the texts no window shows right now (menus of other modes, notes of rare failures).
void DesktopWordsTests::noLanguageFileNamesAnotherSystemsThings() {
    QFile file(QStringLiteral(KESTRIX_LANG_DIR "/German.lng"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList values;
    // Lines starting with ';' are skipped. section(u'=', 1) keeps everything after the first '=',
    // so a value containing '=' stays whole, and a line without '=' yields an empty string.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.startsWith(u';'))
            values << line.section(u'=', 1);
    // More than 400 values shows that the file was read and split as expected.
    QVERIFY(values.size() > 400);
    const QStringList foreign = ForeignWordsIn(values);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
}

std::unique_ptr<QObject> MakeDesktopWordsTests() {
    return std::make_unique<DesktopWordsTests>();
}

} // namespace kestrix::test

#include "desktopwords_test.moc"
