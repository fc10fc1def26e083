#include "core/base/languages.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/app/qttranslations.h"
#include "gui/results/resultview.h"
#include "gui/scan/summaryform.h"
#include "guisupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// What the main window tells a user beyond the results: why a search found nothing, in the
// window's language, with a clock that counts the search only.

namespace kestrix::test {

using namespace Qt::StringLiterals;

class MainWindowTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRootInTheTemporaryFolderIsExplainedAndCanBeSearched();
    void onlyTheOptionsThatChangeTheResultAreOffered_data();
    void onlyTheOptionsThatChangeTheResultAreOffered();
    void theGermanWindowAsksInGerman();
    void qtsOwnTextsFollowTheLanguage();
    void theClockStartsWhenTheChecksAreAnswered();
    void spareRoomGoesToPathAndNameAndIsNeverSaved();
    void smallThingsAUserMeets();
};

namespace {

// A window that starts in German, as its settings say; English again when the test ends, also
// when it fails.
struct GermanWindow {
    GermanWindow() {
        LanguageManager().RegisterLanguageFiles(QStringLiteral(KESTRIX_LANG_DIR));
        TKestrixSettings settings = FreshSettings();
        settings.LangID = 0x0407;
        Folders.SaveSettings(settings);
        Form = MakeForm(Folders);
    }
    ~GermanWindow() { LanguageManager().SetCurrentLanguageID(EnglishLangID); }
    TestFolders Folders;
    std::unique_ptr<gui::TMainForm> Form;
};

QStringList ButtonTexts(QWidget* box) {
    QStringList texts;
    for (const QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

} // namespace

void MainWindowTests::aRootInTheTemporaryFolderIsExplainedAndCanBeSearched() {
    TestFolders folders;
    TKestrixSettings settings = FreshSettings();
    settings.SkipTempFiles = true; // as a new user has it; the tree lies in the temporary folder
    folders.SaveSettings(settings);
    TempTree tree;
    MakeDuplicateTree(tree);
    const auto form = MakeForm(folders, {tree.path()});
    form->show();

    form->StartButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    QPointer<gui::TSummaryForm> summary = form->SummaryForm();
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount(), 0);
    QCOMPARE(summary->PictureIndex(), SummaryPassedOverPicture); // no all-clear for an unsearched folder
    const QString reason = u"a temporary folder; the option \"Skip Temporary Files\" leaves it out"_s;
    QVERIFY2(summary->Body().contains(u"Not searched:<br/><b>%1/</b> \u2013 "_s.arg(tree.path()) +
                                      reason.toHtmlEscaped()),
             qPrintable(summary->Body()));
    QCOMPARE(form->StatusPanelText(2),
             u" Status: Search finished.  Not searched: \u201C%1/\u201D (%2)"_s.arg(tree.path(), reason));
    QVERIFY(form->findChild<QLabel*>(u"StatusPanel2"_s)->toolTip().contains(tree.path()));

    // The option where the user meets the message: ticking it turns the button into "Search Again".
    const QList<QCheckBox*> options = summary->findChildren<QCheckBox*>();
    QCOMPARE(options.size(), 1);
    QCOMPARE(options[0]->text(), u"Search temporary folders"_s);
    QCOMPARE(summary->Button()->text(), u"OK"_s);
    options[0]->setChecked(true);
    QCOMPARE(summary->Button()->text(), u"Search Again"_s);
    options[0]->setChecked(false);
    QCOMPARE(summary->Button()->text(), u"OK"_s);
    options[0]->setChecked(true);
    summary->Button()->click();

    QTRY_VERIFY_WITH_TIMEOUT(summary.isNull() && form->SummaryForm() != nullptr, 60000);
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount(), 5);
    QVERIFY(form->SummaryForm()->PictureIndex() > 0);
    QVERIFY(!form->Settings().SkipTempFiles);
    QVERIFY(!form->SummaryForm()->Body().contains(u"Not searched"_s));
    QVERIFY(form->SummaryForm()->findChildren<QCheckBox*>().isEmpty());
    QCOMPARE(form->StatusPanelText(2), u" Status: Search finished."_s);
    QVERIFY(form->findChild<QLabel*>(u"StatusPanel2"_s)->toolTip().isEmpty());
    form->SummaryForm()->Button()->click();

    // Closing the summary without ticking keeps the option and starts nothing.
    TKestrixSettings again = FreshSettings();
    again.SkipTempFiles = true;
    folders.SaveSettings(again);
    const auto second = MakeForm(folders, {tree.path()});
    second->StartButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(second->SummaryForm() != nullptr, 60000);
    second->SummaryForm()->Button()->click();
    QTRY_VERIFY(second->SummaryForm() == nullptr);
    DeliverPostedEvents();
    QVERIFY(second->State().StopRequested);
    QVERIFY(second->Settings().SkipTempFiles);
}

void MainWindowTests::onlyTheOptionsThatChangeTheResultAreOffered_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("offer");
    QTest::newRow("system folder") << u"/usr/share"_s
                                   << u"a system folder; the option \"Skip system and program folders\" "
                                      u"leaves it out"_s
                                   << u"Search system and program folders"_s;
    // No option makes a pseudo file system searchable: nothing to offer.
    QTest::newRow("pseudo file system")
        << u"/proc"_s << u"a system file system such as /proc, never searched"_s << QString();
}

void MainWindowTests::onlyTheOptionsThatChangeTheResultAreOffered() {
    QFETCH(QString, root);
    QFETCH(QString, reason);
    QFETCH(QString, offer);
    TestFolders folders;
    TKestrixSettings settings = FreshSettings();
    settings.SkipSysFolders = true;
    folders.SaveSettings(settings);
    const auto form = MakeForm(folders, {root});
    form->StartButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    QVERIFY2(form->SummaryForm()->Body().contains(reason.toHtmlEscaped()),
             qPrintable(form->SummaryForm()->Body()));
    QVERIFY(form->StatusPanelText(2).endsWith(u"(%1)"_s.arg(reason)));
    QStringList offered;
    for (const QCheckBox* box : form->SummaryForm()->findChildren<QCheckBox*>())
        offered << box->text();
    QCOMPARE(offered, offer.isEmpty() ? QStringList() : QStringList{offer});
    form->SummaryForm()->Button()->click();
}

void MainWindowTests::theGermanWindowAsksInGerman() {
    const GermanWindow german;
    const auto& form = german.Form;
    QCOMPARE(LanguageManager().CurrentLanguageID(), 0x0407);

    QStringList question;
    ModalAnswer no([&question](QWidget* box) {
        question = ButtonTexts(box);
        ClickButton(box, QMessageBox::No);
    });
    form->ClearResultsButtonClick();
    QVERIFY(no.Answered());
    QCOMPARE(question, (QStringList{u"&Ja"_s, u"&Nein"_s}));

    QStringList notice;
    bool checked = false;
    ModalAnswer cancel([&notice](QWidget* box) {
        notice = ButtonTexts(box);
        ClickButton(box, QMessageBox::Cancel);
    });
    gui::MessageDlgCheck(form.get(), u"x"_s, u"y"_s, checked, QMessageBox::Information,
                         QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(cancel.Answered());
    QCOMPARE(notice, (QStringList{u"Abbrechen"_s, u"OK"_s}));

    // The bands keep their captions whole at the window's smallest size.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Never larger than the screen (offscreen: 800 × 600, less than the German bands need): the
    // bands scroll then.
    const QSize screen = form->screen()->availableSize();
    QVERIFY2(form->minimumWidth() <= screen.width() && form->minimumHeight() <= screen.height(),
             qPrintable(u"%1 x %2"_s.arg(form->minimumWidth()).arg(form->minimumHeight())));
    form->resize(form->minimumSize());
    for (const QLabel* band : {Child<QLabel>(*form, "HTMLabel1"), Child<QLabel>(*form, "HTMLabel4"),
                               Child<QLabel>(*form, "HTMLabel3")})
        QTRY_VERIFY2(band->width() >= band->sizeHint().width(), qPrintable(band->objectName()));
}

void MainWindowTests::qtsOwnTextsFollowTheLanguage() {
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_de.qm"_s;
    if (!QFile::exists(file))
        QSKIP("Qt's German translations are not installed (qt6-translations-l10n)");
    {
        const GermanWindow german;
        QCOMPARE(QFileInfo(german.Form->QtTranslations()->LoadedFile()).fileName(), u"qtbase_de.qm"_s);
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Abbrechen"_s);
    }
    // Back in English (the window has gone with its translator): Qt's texts are English again.
    const QDialogButtonBox english(QDialogButtonBox::Cancel);
    QCOMPARE(english.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Cancel"_s);
}

void MainWindowTests::theClockStartsWhenTheChecksAreAnswered() {
    TestFolders folders;
    TKestrixSettings settings = FreshSettings();
    settings.DisableWildcardWarning = false; // "*.*" asks first
    folders.SaveSettings(settings);
    TempTree tree;
    MakeDuplicateTree(tree);
    WalkGate gate; // outlives the window, whose walk may still call it
    const auto form = MakeForm(folders, {tree.path()});
    form->show();
    form->SetSearchProbe([&gate] { gate.Probe(); });
    bool held = true;
    const auto release = [&gate, &held] {
        if (std::exchange(held, false))
            gate.Gate.release();
    };
    const auto releaseOnExit = qScopeGuard(release); // the walk waits at its first folder until then

    bool clockStopped = false;
    QString statusWhileAsking;
    ModalAnswer ok([&](QWidget* box) {
        QTest::qWait(2500); // the user reads the notice
        clockStopped = !form->ClockRunning();
        statusWhileAsking = form->StatusPanelText(2);
        ClickButton(box, QMessageBox::Ok);
    });
    form->StartButtonClick();
    QVERIFY(ok.Answered());
    QVERIFY(clockStopped);
    QVERIFY(!statusWhileAsking.contains(u"Scan"_s));

    // The first tick after the answer: the scan status, and a clock that did not count the notice.
    QTRY_VERIFY(form->StatusPanelText(2).startsWith(u" Status: Scan"_s));
    const QString clock = form->StatusPanelText(1);
    QVERIFY2(clock == u"00:00:00"_s || clock == u"00:00:01"_s, qPrintable(clock));
    release();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    QVERIFY(!form->ClockRunning());
    form->SummaryForm()->Button()->click();
}

void MainWindowTests::spareRoomGoesToPathAndNameAndIsNeverSaved() {
    ScannedWindow w;
    MakeDuplicateTree(w.Tree);
    TKestrixSettings settings = FreshSettings();
    settings.ListColumns = u"0:150,1:200,2:80,3:90,4:140"_s;
    QVERIFY(w.Open(settings, {w.Tree.path()}));
    gui::TResultView* view = Child<gui::TResultView>(*w.Form, "AdvListView1");
    QHeaderView* header = view->header();
    const QString natural = view->ColumnLayoutText();
    QCOMPARE(natural, settings.ListColumns);

    const auto fitted = [&] {
        int total = 0;
        for (int tag = 0; tag < header->count(); ++tag)
            total += header->isSectionHidden(tag) ? 0 : header->sectionSize(tag);
        return total == view->viewport()->width();
    };
    w.Form->resize(1900, 900);
    QTRY_VERIFY(view->viewport()->width() > 1700 && fitted());
    // The spare room: two thirds to Path, one third to File Name, none to the last column.
    const int spare = view->viewport()->width() - 660;
    QVERIFY(std::abs(header->sectionSize(1) - 200 - spare * 2 / 3) <= 1);
    QVERIFY(std::abs(header->sectionSize(0) - 150 - spare / 3) <= 1);
    QCOMPARE(header->sectionSize(4), 140);
    QCOMPARE(view->ColumnLayoutText(), natural); // what is saved is the columns' own width

    // Narrow again: the columns return to their own widths, so no scroll bar appears for room the
    // window once had.
    w.Form->resize(w.Form->minimumSize());
    QTRY_VERIFY(fitted());
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QCOMPARE(view->ColumnLayoutText(), natural);

    // A width the user drags is kept and saved.
    header->resizeSection(3, 120);
    QVERIFY(view->ColumnLayoutText().contains(u"3:120"_s));
    QVERIFY(fitted());

    // The Path cell may be cut in the middle: the whole path is its tooltip.
    const int row = w.RowOf(u"b/sub/alpha.txt"_s);
    QCOMPARE(view->model()->index(row, 1).data(Qt::ToolTipRole).toString(),
             w.Tree.path(u"b/sub/alpha.txt"_s));
}

void MainWindowTests::smallThingsAUserMeets() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    const auto form = MakeForm(folders);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    QVERIFY(!form->windowIcon().pixmap(32).isNull()); // drawn, not only named

    // "Browse" is in the Tab order, before the folder edit.
    Child<QLineEdit>(*form, "edtFolder")->setFocus();
    QTest::keyClick(Child<QLineEdit>(*form, "edtFolder"), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Child<QLabel>(*form, "HTMLabel1"));

    // The band's link looks disabled while a search runs.
    QVERIFY(Child<QLabel>(*form, "HTMLabel1")->text().contains(u"#FFFFFF"_s));
    form->PrepareToStart();
    QVERIFY(!Child<QLabel>(*form, "HTMLabel1")->isEnabled());
    QVERIFY(!Child<QLabel>(*form, "HTMLabel1")->text().contains(u"#FFFFFF"_s));
    form->PrepareToStop();
    QVERIFY(Child<QLabel>(*form, "HTMLabel1")->text().contains(u"#FFFFFF"_s));

    // A long mask text shows its start.
    Child<QLineEdit>(*form, "FileTypesEdit")
        ->setText(u"*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.tif;*.tiff;*.webp;*.heic;*.raw;*.cr2;*.nef"_s);
    QCOMPARE(Child<QLineEdit>(*form, "FileTypesEdit")->cursorPosition(), 0);
}

std::unique_ptr<QObject> MakeMainWindowTests() {
    return std::make_unique<MainWindowTests>();
}

} // namespace kestrix::test

#include "mainwindow_test.moc"
