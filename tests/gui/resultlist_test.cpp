/*
 * Tests how the result list reacts to mouse, keyboard and model input after a real scan of the
 * duplicate tree. ScannedForm saves fresh settings, builds the tree, shows a 1000 × 700 window and
 * runs the scan. The cases cover checking rows, the selected-size label, Shift ranges from an
 * anchor, sorting that keeps the focused file and the group bands, and hiding and restoring
 * columns. They also cover header repaints and hard-link tooltips. PaintCounter only watches
 * events and never consumes them.
 */
#include "core/results/resultlist.h"
#include "gui/results/resultview.h"
#include "guisupport.h"

#include <functional>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// A window after a scan of the duplicate tree: five rows, big.bin first.
struct ScannedForm {
    TestFolders Folders;
    TempTree Tree;
    std::unique_ptr<gui::TMainForm> Form;
    // Set by Scan and null until then.
    gui::TResultView* View = nullptr;

    // Settings are saved before MakeForm reads them; false comes back when the window is never
    // exposed or the scan and summary fail.
    bool Scan() {
        Folders.SaveSettings(FreshSettings());
        MakeDuplicateTree(Tree);
        Form = MakeForm(Folders, {Tree.path()});
        Form->resize(1000, 700);
        Form->show();
        if (!QTest::qWaitForWindowExposed(Form.get()))
            return false;
        View = Child<gui::TResultView>(*Form, "AdvListView1");
        return ScanAndCloseSummary(*Form);
    }
    bool Selected(int row) const { return FileAtRow(Form->State(), row).Selected; }
    // The centre of a cell in viewport coordinates, where the mouse events are sent.
    QPoint Cell(int row, int tag) const { return View->visualRect(View->model()->index(row, tag)).center(); }
    void Click(int row, int tag, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::mouseClick(View->viewport(), Qt::LeftButton, modifiers, Cell(row, tag));
    }
    void ClickHeader(int tag) const {
        QHeaderView* header = View->header();
        // sectionViewportPosition takes the logical section and returns where it is shown, so the
        // click hits column tag even after columns are moved.
        const QPoint at(header->sectionViewportPosition(tag) + header->sectionSize(tag) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        // Returns false so every paint still reaches the widget.
        return false;
    }
};

} // namespace

class ResultListTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clicksAndSpaceToggleTheCheckAndTheSelectedPanel();
    void shiftClickChecksARangeAndNeverClears();
    void sortingByEachColumnKeepsTheFocusedFile();
    void hidingColumnsAndRestoringDefaults();
    void theHeaderRepaintsAfterEveryColumnChange();
    void hardLinkedRowsSayHowManyNamesTheFileHas();
};

void ResultListTests::clicksAndSpaceToggleTheCheckAndTheSelectedPanel() {
    ScannedForm s;
    QVERIFY(s.Scan());
    // Column tags of the default layout: file name, path and size.
    const int fileName = 0, path = 1, size = 3;

    s.Click(0, fileName);
    QVERIFY(s.Selected(0));
    QCOMPARE(s.View->model()->index(0, fileName).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The label shows the number of checked files, then their total size.
    QCOMPARE(Child<QLabel>(*s.Form, "SelectedTextout")->text(), u"1 / 3 KB"_s);
    s.Click(0, size); // neither of the first two columns nor the leftmost
    QVERIFY(s.Selected(0));
    // A click in the path column does toggle, unchecking row 0 again.
    s.Click(0, path);
    QVERIFY(!s.Selected(0));
    QCOMPARE(Child<QLabel>(*s.Form, "SelectedTextout")->text(), u"0 / 0 B"_s);

    s.View->setFocus();
    s.View->setCurrentIndex(s.View->model()->index(2, 0));
    // Space toggles the current row and makes it the anchor for later Shift-clicks.
    QTest::keyClick(s.View, Qt::Key_Space);
    QVERIFY(s.Selected(2));
    QCOMPARE(s.View->SelectionAnchor(), 2);
    QCOMPARE(Child<QLabel>(*s.Form, "SelectedTextout")->text(), u"1 / 5 B"_s);
    QTest::keyClick(s.View, Qt::Key_Space);
    QVERIFY(!s.Selected(2));

    FileAtRow(s.Form->State(), 3).Deleted = true; // resolved rows keep their state
    s.View->setCurrentIndex(s.View->model()->index(3, 0));
    // Neither Space nor a click checks the deleted row, yet the click still moves the anchor to
    // it.
    QTest::keyClick(s.View, Qt::Key_Space);
    s.Click(3, fileName);
    QVERIFY(!s.Selected(3));
    QCOMPARE(s.View->SelectionAnchor(), 3);
    // A deleted row is drawn red and struck out.
    QCOMPARE(s.View->model()->index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(s.View->model()->index(3, 0).data(Qt::FontRole).value<QFont>().strikeOut());

    // The model owns the check: only the check column is checkable, a resolved file refuses it.
    QAbstractItemModel* model = s.View->model();
    QVERIFY(model->flags(model->index(1, fileName)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!model->flags(model->index(1, path)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!model->setData(model->index(1, path), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!model->setData(model->index(3, fileName), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!s.Selected(3));
    QVERIFY(model->setData(model->index(1, fileName), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(s.Selected(1));
    QVERIFY(model->setData(model->index(1, fileName), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!s.Selected(1));

    s.Click(1, fileName);
    s.Click(4, fileName);
    // Ctrl+Backspace clears the checks of both rows at once.
    QTest::keyClick(s.View, Qt::Key_Backspace, Qt::ControlModifier);
    QVERIFY(!s.Selected(1) && !s.Selected(4));
    QCOMPARE(Child<QLabel>(*s.Form, "SelectedTextout")->text(), u"0 / 0 B"_s);
}

void ResultListTests::shiftClickChecksARangeAndNeverClears() {
    ScannedForm s;
    QVERIFY(s.Scan());
    // -1 means there is no anchor after a fresh scan.
    QCOMPARE(s.View->SelectionAnchor(), -1);
    s.Click(3, 0, Qt::ShiftModifier); // no anchor yet: the row alone
    QVERIFY(s.Selected(3));
    QVERIFY(!s.Selected(2) && !s.Selected(4));

    s.Click(1, 0); // checks row 1, anchors there
    s.Click(3, 0); // clears row 3
    s.Click(1, 0); // clears row 1, anchor 1
    QVERIFY(!s.Selected(1) && !s.Selected(3));
    // Row 2 is resolved, so the coming range must skip it.
    FileAtRow(s.Form->State(), 2).Deleted = true;
    s.Click(4, 0, Qt::ShiftModifier);
    // The range from anchor 1 to row 4 checks rows 1, 3 and 4 without clearing any of them, and
    // row 0 stays outside.
    QVERIFY(s.Selected(1) && !s.Selected(2) && s.Selected(3) && s.Selected(4));
    QVERIFY(!s.Selected(0));
    QCOMPARE(Child<QLabel>(*s.Form, "SelectedTextout")->text(), u"3 / 3 KB"_s);

    s.Click(0, 1, Qt::ShiftModifier); // only the first created column takes a Shift-click
    QVERIFY(!s.Selected(0));
    // The range reaching row 0 adds it and keeps the rows already checked.
    s.Click(0, 0, Qt::ShiftModifier);
    QVERIFY(s.Selected(0) && s.Selected(1) && s.Selected(4));
}

void ResultListTests::sortingByEachColumnKeepsTheFocusedFile() {
    ScannedForm s;
    QVERIFY(s.Scan());
    const ScanState& state = s.Form->State();
    s.View->setCurrentIndex(s.View->model()->index(3, 0));
    // RealNumber identifies the file behind row 3, whatever its display position after a sort.
    const std::int32_t focused = state.DupSortList[3].RealNumber;

    for (const int tag : {0, 1, 2, 3, 4}) {
        for (int click = 0; click < 2; ++click) {
            // Two clicks per column: the first sorts by it, the second must reverse the direction.
            const int directionBefore = s.View->SortDirection();
            s.ClickHeader(tag);
            QCOMPARE(s.View->SortColumn(), tag);
            // After each sort the current index still points at the same file.
            QCOMPARE(state.DupSortList[static_cast<std::size_t>(s.View->currentIndex().row())].RealNumber,
                     focused);
            if (click == 1)
                QCOMPARE(s.View->SortDirection(), 1 - directionBefore); // the same column reverses
            // Bands alternate: neighbours share a band exactly when they belong to one group.
            for (std::size_t row = 1; row < state.DupSortList.size(); ++row) {
                const bool sameGroup =
                    FileAtRow(state, int(row)).DuplicateNum == FileAtRow(state, int(row) - 1).DuplicateNum;
                QCOMPARE(state.DupSortList[row].SortDupNumber == state.DupSortList[row - 1].SortDupNumber,
                         sameGroup);
            }
        }
    }
    s.ClickHeader(3);
    const int direction = s.View->SortDirection();
    // Groups in the tree range from 5-byte files to 3000-byte files, so the first row shows the
    // direction.
    QCOMPARE(FileAtRow(state, 0).Size, direction == 0 ? 5 : 3000); // ascending: smallest group first
}

void ResultListTests::hidingColumnsAndRestoringDefaults() {
    ScannedForm s;
    QVERIFY(s.Scan());
    QMenu menu;
    s.View->BuildColumnsMenu(&menu, true);
    const QList<QAction*> items = menu.actions();
    QCOMPARE(items.size(), KSXColumnCount + 2); // the columns, a separator, Restore Defaults
    QVERIFY(items[1]->isChecked());
    QVERIFY(!items[6]->isVisible()); // music columns are not offered in a file mode
    QVERIFY(!items[5]->isEnabled()); // CRC32 only in CRC32 mode
    QVERIFY(!items[static_cast<int>(TKSXColumn::ecPicture)]->isVisible()); // picture mode's own
    QCOMPARE(items[KSXColumnCount + 1]->text(), u"Restore Defaults"_s);

    items[1]->trigger();
    QVERIFY(s.View->header()->isSectionHidden(1));
    // The layout text no longer holds a ",1:" entry for the hidden column.
    QVERIFY(!s.View->ColumnLayoutText().contains(u",1:"_s));
    // Hiding columns 0, 2 and 3 leaves only the last-modified column shown.
    for (const int tag : {0, 2, 3})
        items[tag]->trigger();
    QCOMPARE(s.View->ShownColumns().size(), std::size_t{1});
    items[4]->trigger(); // the last column stays
    QCOMPARE(s.View->ShownColumns().size(), std::size_t{1});
    QCOMPARE(s.View->ShownColumns().front().Tag, TKSXColumn::ecLastModified);
    // The check moves to the only shown column, tag 4.
    QCOMPARE(s.View->Model()->CheckColumn(), 4);

    items[0]->trigger(); // shown again, last in display order
    QCOMPARE(s.View->ShownColumns().back().Tag, TKSXColumn::ecFileName);
    // Once the file name is shown again, the check returns to column 0 although that column is
    // displayed last.
    QCOMPARE(s.View->Model()->CheckColumn(), 0);

    // Restore Defaults brings back the five default columns in their order and widths, the path at
    // 250.
    items[KSXColumnCount + 1]->trigger();
    std::vector<TKSXColumn> tags;
    for (const TColumnLayoutItem& item : s.View->ShownColumns())
        tags.push_back(item.Tag);
    QCOMPARE(tags,
             (std::vector<TKSXColumn>{TKSXColumn::ecFileName, TKSXColumn::ecFilePath, TKSXColumn::ecDupGroup,
                                      TKSXColumn::ecFileSize, TKSXColumn::ecLastModified}));
    QCOMPARE(s.View->ShownColumns()[1].Width, 250);
}

void ResultListTests::theHeaderRepaintsAfterEveryColumnChange() {
    ScannedForm s;
    QVERIFY(s.Scan());
    QMenu menu;
    s.View->BuildColumnsMenu(&menu, true);
    const QList<QAction*> items = menu.actions();
    QHeaderView* header = s.View->header();
    // Sections are drawn on the header's viewport, so that is where paints are counted.
    PaintCounter paints(header->viewport());
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"hide",
         [&] {
             items[1]->trigger();
         }},
        {"show",
         [&] {
             items[1]->trigger();
         }},
        {"restore defaults",
         [&] {
             items[KSXColumnCount + 1]->trigger();
         }},
        {"sort",
         [&] {
             s.ClickHeader(3);
         }},
        {"hide after sorting",
         [&] {
             items[2]->trigger();
         }},
        {"resize",
         [&] {
             s.Form->resize(900, 650);
         }},
    };
    for (const auto& [name, step] : steps) {
        DeliverPostedEvents(); // the paints of the step before are over
        paints.Count = 0;
        step();
        // Visibility and enabled updates are checked after each step, since a step that left
        // updates off would also stop the paint.
        QVERIFY2(header->isVisible() && header->updatesEnabled() && header->viewport()->updatesEnabled(),
                 name);
        // Each step must bring at least one header paint within 2 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(paints.Count > 0, name, 2000);
    }
    // The sort indicator set in the sort step survives the later hide and resize.
    QCOMPARE(header->sortIndicatorSection(), 3);
}

void ResultListTests::hardLinkedRowsSayHowManyNamesTheFileHas() {
    ScannedForm s;
    // Written before Scan, which adds the duplicate tree to the same Tree.
    s.Tree.write(u"h/one"_s, "linked content");
    // Two names of one file: they form a group, and each row's tooltip gives the link count.
    s.Tree.hardlink(u"h/one"_s, u"h/two"_s);
    QVERIFY(s.Scan());
    int linked = 0;
    for (int row = 0; row < s.View->model()->rowCount(); ++row) {
        const QString tip = s.View->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        const QString name = FileAtRow(s.Form->State(), row).Name;
        if (name == u"one" || name == u"two") {
            QCOMPARE(tip, u"Hard link: 2 names of one file"_s);
            ++linked;
        } else {
            // Rows that are not hard links carry no tooltip.
            QVERIFY(tip.isEmpty());
        }
    }
    QCOMPARE(linked, 2);
}

std::unique_ptr<QObject> MakeResultListTests() {
    return std::make_unique<ResultListTests>();
}

} // namespace kestrix::test

#include "resultlist_test.moc"
