/*
 * Runs whole searches from the main window and checks what the user sees during and after them.
 * That covers result rows, group colours, statistics labels, status text and the summary dialog.
 * It also covers stopping a search, closing the window while one runs, the full-scan notice, input
 * checks that refuse to start a search, and music-tag grouping. Each test saves settings into its
 * own test folders, builds a temporary tree and makes a form on it. Tests that must act in
 * mid-search install a WalkGate through SetSearchProbe, wait until the walk has entered it, and
 * release it only once the stop or close under test is in place.
 */
#include "core/compare/audiofiles.h"
#include "core/results/resultlist.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/sizeedit.h"
#include "gui/results/resultview.h"
#include "gui/scan/searchrun.h"
#include "gui/scan/summaryform.h"
#include "gui/scan/waitanimation.h"
#include "guisupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Many folders, so that a walk held at its first folder has most of its work still to do.
void MakeWideTree(const TempTree& tree) {
    // 40 folders of 3 identical files make 120 files in a single duplicate group.
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 3; ++file)
            tree.write(u"f%1/file%2.txt"_s.arg(folder).arg(file), "same content");
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SearchTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanShowsRowsStatisticsAndSummary();
    void stopDuringTheWalkEndsInterrupted();
    void closingWhileScanningAsksFirst();
    void aSearchEndingUnderTheCloseQuestionWaitsForTheAnswer();
    void fullScanNoticeStoresItsCheckBox();
    void badInputsStopBeforeAnyFolderIsRead_data();
    void badInputsStopBeforeAnyFolderIsRead();
    void musicModeGroupsByTagsAndShowsTheTagColumns();
};

// A finished scan fills the list, the statistics and the summary, and puts every control back to
// idle.
void SearchTests::scanShowsRowsStatisticsAndSummary() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    MakeDuplicateTree(tree);
    const auto form = MakeForm(folders, {tree.path()});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    form->StartButtonClick();
    // While running, Start becomes Stop, and the folder and filter controls are locked.
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Stop"_s);
    QVERIFY(!Child<QPushButton>(*form, "AddDirButton")->isEnabled());
    QVERIFY(!Child<QCheckBox>(*form, "MinSizeCheck")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);

    gui::TSummaryForm* summary = form->SummaryForm();
    // The headline shows 3, the files beyond one per group: 5 files in 2 groups.
    QVERIFY(summary->Headline().contains(u">3</FONT>"_s));
    QVERIFY(summary->Body().contains(u"Scanned <b>7</b> total files, <b>5</b> files have duplicates."_s));
    QCOMPARE(summary->Button()->text(), u"Go Fix Them"_s);
    QVERIFY(summary->PictureIndex() > 0);

    const QAbstractItemModel* model = Child<gui::TResultView>(*form, "AdvListView1")->model();
    QCOMPARE(model->rowCount(), 5);
    // The largest group comes first. Column 2 holds the group number and column 3 the size.
    QCOMPARE(model->index(0, 0).data().toString(), u"big.bin"_s); // largest group first
    QCOMPARE(model->index(0, 2).data().toString(), u"1"_s);
    QCOMPARE(model->index(0, 3).data().toString(), u"3 KB"_s);
    QCOMPARE(model->index(2, 2).data().toString(), u"2"_s);
    QStringList groupTwo;
    // The order inside group two is not fixed, so each path is built as folder + name and the list
    // is sorted before comparing.
    for (int row = 2; row < 5; ++row)
        groupTwo << model->index(row, 1).data().toString() + model->index(row, 0).data().toString();
    groupTwo.sort();
    QCOMPARE(groupTwo, (QStringList{tree.path(u"a/alpha.txt"_s), tree.path(u"b/alpha copy.txt"_s),
                                    tree.path(u"b/sub/alpha.txt"_s)}));
    // Group 1 is tinted and group 2 is white, so neighbouring groups stand apart.
    QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(202, 228, 202));
    QCOMPARE(model->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // When the search ends, the result area switches back from the wait animation to the list.
    QCOMPARE(Child<QStackedWidget>(*form, "ResultArea")->currentWidget(),
             Child<gui::TResultView>(*form, "AdvListView1"));

    QCOMPARE(Child<QLabel>(*form, "TotalFilesTextout")->text(), u"7"_s);
    QCOMPARE(Child<QLabel>(*form, "DuplicateTextout")->text(), u"2 + 3"_s);
    QCOMPARE(Child<QLabel>(*form, "DiskUsingTextout")->text(), u"3 KB + 3 KB"_s);
    QCOMPARE(form->StatusPanelText(2), u" Status: Search finished."_s);
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Start"_s);
    QVERIFY(Child<QPushButton>(*form, "StartButton")->isEnabled());
    QVERIFY(Child<QPushButton>(*form, "AddDirButton")->isEnabled());
    QVERIFY(form->State().Idle);

    // Space activates the summary's button, which closes the summary.
    QTest::keyClick(summary, Qt::Key_Space);
    QTRY_VERIFY(form->SummaryForm() == nullptr);
}

void SearchTests::musicModeGroupsByTagsAndShowsTheTagColumns() {
    TestFolders folders;
    TKestrixSettings settings = FreshSettings();
    // Music-tag mode groups files by tags. Tags that differ only in case still match, and a file
    // with no partner is left out.
    settings.CompareMode = TCompareMode::cmMusicTags;
    folders.SaveSettings(settings);
    TempTree tree;
    // MakeAudioFile returns an empty string on success; anything else is its error.
    QCOMPARE(MakeAudioFile(tree.path(u"a/song.mp3"_s), 1.0, {u"title=Song"_s, u"artist=Band"_s}), QString());
    QCOMPARE(MakeAudioFile(tree.path(u"b/Song.m4a"_s), 1.0, {u"title=SONG"_s, u"artist=band"_s}), QString());
    QCOMPARE(MakeAudioFile(tree.path(u"b/other.ogg"_s), 1.0, {u"title=Other"_s}), QString());

    // Without the tag library the saved music mode falls back to CRC32.
    QCOMPARE(MakeForm(folders, {tree.path()})->ColCompareMode(), TCompareMode::cmCRC32);

    const TSonveraBinding library(QString::fromUtf8(KESTRIX_SONVERA_DIR));
    // The rest needs the tag library; the check fails the test when the library is not available.
    QVERIFY(library.Available());
    const auto form = std::make_unique<gui::TMainForm>(
        gui::TMainFormOptions{folders.Folders(), {tree.path()}, false, &library});
    QCOMPARE(form->ColCompareMode(), TCompareMode::cmMusicTags);
    QCOMPARE(form->StatusPanelText(3).trimmed(), u"Music Tag Mode: ON"_s);
    form->resize(1100, 500);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->StartButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 60000);
    const QAbstractItemModel* model = Child<gui::TResultView>(*form, "AdvListView1")->model();
    QCOMPARE(model->rowCount(), 2);
    QStringList names{model->index(0, 0).data().toString(), model->index(1, 0).data().toString()};
    names.sort();
    QCOMPARE(names, (QStringList{u"Song.m4a"_s, u"song.mp3"_s}));
    const int title = static_cast<int>(TKSXColumn::ecTagTitle);
    QVERIFY(!Child<gui::TResultView>(*form, "AdvListView1")->header()->isSectionHidden(title));
    // The titles differ only in case and either file may come first, so the value is compared in
    // lower case.
    QCOMPARE(model->index(0, title).data().toString().toLower(), u"song"_s);
    // A screenshot is saved only when the environment variable names a path.
    if (const QByteArray shot = qgetenv("KESTRIX_MUSIC_SCREENSHOT"); !shot.isEmpty())
        form->grab().save(QString::fromLocal8Bit(shot));
}

// Stopping while the walk is held ends the search as interrupted, with no results and a plain
// summary.
void SearchTests::stopDuringTheWalkEndsInterrupted() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    MakeWideTree(tree);
    const auto form = MakeForm(folders, {tree.path()});
    WalkGate gate;
    form->SetSearchProbe([&gate] { gate.Probe(); });

    form->StartButtonClick();
    // The walk is now held inside the probe, so the stop below lands mid-walk.
    QTRY_VERIFY(gate.Entered.load());
    QCOMPARE(Child<QStackedWidget>(*form, "ResultArea")->currentWidget(),
             static_cast<QWidget*>(Child<gui::TWaitAnimation>(*form, "ImgWait")));
    form->StartButtonClick(); // now "Stop"
    // Stop can be pressed only once; the button stays off until the worker ends.
    QVERIFY(!Child<QPushButton>(*form, "StartButton")->isEnabled());
    QVERIFY(form->State().StopRequested);
    QVERIFY(!form->State().Idle); // stopping is not idle: the worker still holds the tables
    // Releasing the gate lets the worker go on and see the stop request.
    gate.Gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(form->SummaryForm() != nullptr, 30000);

    QCOMPARE(form->StatusPanelText(2), u" Status: Search interrupted."_s);
    // An interrupted walk publishes no rows and keeps no found files.
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount(), 0);
    QVERIFY(form->State().FoundFiles.empty());
    QCOMPARE(form->SummaryForm()->Button()->text(), u"OK"_s);
    // Nothing found because nothing was compared: no all-clear mark, no "0 Duplicate Files Found".
    QCOMPARE(form->SummaryForm()->Headline(), u"<b>Search interrupted.</b>"_s);
    QCOMPARE(form->SummaryForm()->PictureIndex(), SummaryInterruptedPicture);
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Start"_s);
    QVERIFY(Child<QPushButton>(*form, "StartButton")->isEnabled());
    QVERIFY(form->State().Idle);
    form->SummaryForm()->Button()->click();
}

// Closing during a search asks first. No keeps the search running and writes no settings; Yes
// stops the search and saves the settings.
void SearchTests::closingWhileScanningAsksFirst() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    MakeWideTree(tree);
    const auto form = MakeForm(folders, {tree.path()});
    form->show();
    WalkGate gate;
    form->SetSearchProbe([&gate] { gate.Probe(); });
    form->StartButtonClick();
    QTRY_VERIFY(gate.Entered.load());
    // Snapshot of the settings file, to show that a refused close writes nothing.
    const QByteArray settingsBefore = ReadFile(folders.SettingsPath());

    {
        ModalAnswer no([](QWidget* box) { ClickButton(box, QMessageBox::No); });
        // close() returns false when the user answers No.
        QVERIFY(!form->close());
        QVERIFY(no.Answered());
        QVERIFY(no.Text().startsWith(u"Duplicate file search is in progress."_s));
    }
    QVERIFY(form->isVisible());
    QVERIFY(form->RunningSearch() != nullptr);
    // Answering No must not request a stop.
    QVERIFY(!form->State().StopRequested);
    QCOMPARE(ReadFile(folders.SettingsPath()), settingsBefore);

    ModalAnswer yes([&gate](QWidget* box) {
        gate.Gate.release(); // the walk goes on until the window asks it to stop
        ClickButton(box, QMessageBox::Yes);
    });
    QVERIFY(form->close());
    QVERIFY(yes.Answered());
    // The run object is gone once the confirmed close returns.
    QVERIFY(form->RunningSearch() == nullptr);
    QVERIFY(!folders.LoadSettings().ListColumns.isEmpty()); // written at the confirmed close
}

void SearchTests::aSearchEndingUnderTheCloseQuestionWaitsForTheAnswer() {
    TestFolders folders;
    folders.SaveSettings(FreshSettings());
    TempTree tree;
    MakeWideTree(tree);
    const auto form = MakeForm(folders, {tree.path()});
    form->show();
    WalkGate gate;
    form->SetSearchProbe([&gate] { gate.Probe(); });
    form->StartButtonClick();
    QTRY_VERIFY(gate.Entered.load());

    // The search ends while the question is open; until it is answered, the window must still
    // look like a running search and nothing may open over the question.
    // The window takes the run's end in its own slot, connected before the spy: once the spy has
    // it, so has the window.
    QSignalSpy finished(form->RunningSearch(), &gui::TSearchRun::Finished);
    bool ended = false, summaryOverQuestion = true, stillScanning = false;
    // Inside the question's modal loop, this releases the walk, waits for Finished, delivers
    // posted events so that the window's slot has run, and then records what the window shows
    // before answering No.
    ModalAnswer no([&](QWidget* box) {
        gate.Gate.release();
        ended = finished.wait(30000);
        DeliverPostedEvents();
        summaryOverQuestion = form->SummaryForm() != nullptr;
        stillScanning = !form->State().Idle &&
                        Child<QPushButton>(*form, "StartButton")->text() == u"Stop"_s &&
                        Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount() == 0;
        ClickButton(box, QMessageBox::No);
    });
    // The close is refused, so the results are published after the answer.
    QVERIFY(!form->close());
    QVERIFY(no.Answered());
    QVERIFY(ended);
    QVERIFY(!summaryOverQuestion);
    QVERIFY(stillScanning);

    // Answered No: the held results are published with their summary.
    QTRY_VERIFY(form->SummaryForm() != nullptr);
    QCOMPARE(form->StatusPanelText(2), u" Status: Search finished."_s);
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Start"_s);
    QVERIFY(form->RunningSearch() == nullptr);
    // All 120 files of the wide tree form a single group.
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount(), 120);
    form->SummaryForm()->Button()->click();
    QTRY_VERIFY(form->SummaryForm() == nullptr);

    // Answered Yes: the window closes with no summary left behind.
    gate.Entered = false;
    // Acquiring the gate makes the next walk block at the probe again.
    gate.Gate.acquire(); // hold the next walk again
    form->StartButtonClick();
    QTRY_VERIFY(gate.Entered.load());
    bool endedAgain = false;
    QSignalSpy finishedAgain(form->RunningSearch(), &gui::TSearchRun::Finished);
    ModalAnswer yes([&](QWidget* box) {
        gate.Gate.release();
        endedAgain = finishedAgain.wait(30000);
        ClickButton(box, QMessageBox::Yes);
    });
    // With Yes, the ended run is dropped together with its summary.
    QVERIFY(form->close());
    QVERIFY(yes.Answered());
    QVERIFY(endedAgain);
    QVERIFY(form->SummaryForm() == nullptr);
    QVERIFY(form->RunningSearch() == nullptr);
}

// The full-scan notice can cancel a search before anything is read, and its box is stored only
// when the answer is OK.
void SearchTests::fullScanNoticeStoresItsCheckBox() {
    TestFolders folders;
    TKestrixSettings s = FreshSettings();
    // Turns the notice on so that Start shows it.
    s.DisableWildcardWarning = false;
    folders.SaveSettings(s);
    TempTree tree;
    MakeDuplicateTree(tree);
    const auto form = MakeForm(folders, {tree.path()});

    {
        // Cancel ends the search before anything is read; the box's state is not taken.
        ModalAnswer cancel([](QWidget* box) {
            box->findChild<QCheckBox*>()->setChecked(true);
            ClickButton(box, QMessageBox::Cancel);
        });
        form->StartButtonClick();
        QVERIFY(cancel.Answered());
        QVERIFY(cancel.Text().startsWith(u"Full Scan Information"_s));
    }
    // Cancel leaves the window idle, as before Start.
    QCOMPARE(form->StatusPanelText(2), u" Status: Waiting"_s);
    QVERIFY(form->State().Idle);
    QVERIFY(form->RunningSearch() == nullptr);
    // The box was ticked, but Cancel does not keep it.
    QVERIFY(!form->Settings().DisableWildcardWarning);

    ModalAnswer ok([](QWidget* box) {
        box->findChild<QCheckBox*>()->setChecked(true);
        ClickButton(box, QMessageBox::Ok);
    });
    QVERIFY(ScanAndCloseSummary(*form));
    QVERIFY(ok.Answered());
    // OK stores the ticked box in the form's settings.
    QVERIFY(form->Settings().DisableWildcardWarning);
    QCOMPARE(Child<gui::TResultView>(*form, "AdvListView1")->model()->rowCount(), 5);

    ModalAnswer closeYes([](QWidget* box) { ClickButton(box, QMessageBox::Yes); });
    QVERIFY(form->close());
    // When idle, closing asks the plain close question instead of the in-progress one.
    QVERIFY(closeYes.Text().startsWith(u"Are you sure you want to close application?"_s));
    // The stored box reaches the settings file at close.
    QVERIFY(folders.LoadSettings().DisableWildcardWarning);
}

// Each row gives the include masks, the exclude masks, the max-size text, whether the tree is a
// search folder, and the one message expected.
void SearchTests::badInputsStopBeforeAnyFolderIsRead_data() {
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << u"*.*"_s << QString() << QString() << false
                               << u"Please, add one or more directories to search."_s;
    QTest::newRow("no mask") << u"  "_s << QString() << QString() << true
                             << u"Please, add one or more file masks."_s;
    QTest::newRow("equal masks") << u"*.txt"_s << u"*.txt"_s << QString() << true
                                 << u"File masks for INCLUDED and EXCLUDED file types are equal."_s;
    QTest::newRow("exclude all") << u"*.txt"_s << u"*.tmp;*.*"_s << QString() << true
                                 << u"Please, remove mask \"*.*\" from excluded file types."_s;
    QTest::newRow("forbidden mask character")
        << u"*.txt;a:b"_s << QString() << QString() << true
        << u"Please remove following symbols from the mask: \\ / : \" < > | (\"a:b\")"_s;
    // Fresh settings skip zero-size files, so a maximum of 0 could match nothing.
    QTest::newRow("max zero")
        << u"*.*"_s << QString() << u"0"_s << true
        << u"Max File Size is set to 0, and option \"Skip Zero-Size Files\" is enabled."_s;
    QTest::newRow("max too big") << u"*.*"_s << QString() << u"9999999999"_s << true
                                 << u"Max File Size is too big. Please, enter smaller number."_s;
}

void SearchTests::badInputsStopBeforeAnyFolderIsRead() {
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(QString, maxSize);
    QFETCH(bool, withFolder);
    QFETCH(QString, message);
    TestFolders folders;
    TKestrixSettings s = FreshSettings();
    s.FileTypes = include;
    s.ExcludeFileTypes = exclude;
    if (!maxSize.isEmpty())
        s.MaxSize = {true, maxSize, 3};
    folders.SaveSettings(s);
    TempTree tree;
    MakeDuplicateTree(tree);
    const auto form = MakeForm(folders, withFolder ? QStringList{tree.path()} : QStringList{});
    if (!maxSize.isEmpty())
        Child<gui::TSizeEdit>(*form, "MaxSizeEdit")
            ->setText(maxSize); // the stored number is a float; the edit keeps the text

    // Every case ends in a single box answered with OK, and no search runs.
    ModalAnswer ok([](QWidget* box) { ClickButton(box, QMessageBox::Ok); });
    form->StartButtonClick();
    QVERIFY(ok.Answered());
    QCOMPARE(ok.Text(), message);
    QVERIFY(form->RunningSearch() == nullptr);
    QVERIFY(form->State().Idle);
    QCOMPARE(Child<QPushButton>(*form, "StartButton")->text(), u"Start"_s);
    QVERIFY(Child<QPushButton>(*form, "AddDirButton")->isEnabled());
    // The status panel goes back to waiting, as it was before Start.
    QCOMPARE(form->StatusPanelText(2), u" Status: Waiting"_s);
    // The cleared statistics band says what a search that found nothing says.
    QCOMPARE(Child<QLabel>(*form, "DiskUsingTextout")->text(), u"0 B + 0 B"_s);
    QCOMPARE(Child<QLabel>(*form, "SelectedTextout")->text(), u"0 / 0 B"_s);
}

// Hands the test object to the runner, which owns it from then on.
std::unique_ptr<QObject> MakeSearchTests() {
    return std::make_unique<SearchTests>();
}

} // namespace kestrix::test

#include "search_test.moc"
