/*
 * Thin accessors through which the rest of TMainForm reaches the result list, the result stack,
 * the statistics panels and the step-3 buttons. Most calls forward to AdvListView1 or its model,
 * so callers never handle those widgets directly. The stack switches between the file list and any
 * other list added to it.
 */
#include "core/results/resultselection.h"
#include "gui/app/mainform.h"
#include "gui/results/resultview.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

// What the result commands, the file actions and e-mail mode ask of the result list, the
// statistics band and the buttons of step 3.

namespace kestrix::gui {

// Returns -1 when there is no focused row, since an invalid current index has no row.
int TMainForm::FocusedResultRow() const {
    const QModelIndex focused = AdvListView1->currentIndex();
    return focused.isValid() ? focused.row() : -1;
}

int TMainForm::ResultRowCount() const {
    return AdvListView1->Model()->rowCount();
}

void TMainForm::SetResultRowCount(int rows) {
    AdvListView1->Model()->SetRowCount(rows);
}

void TMainForm::RepaintResults() {
    AdvListView1->Model()->RepaintAll();
}

void TMainForm::RepaintResultRow(int row) {
    AdvListView1->Model()->RepaintRow(row);
}

// If the list has rows but no current item, the first row's check column becomes current, so the
// keyboard has an item to act on. An empty list just takes focus.
void TMainForm::FocusResultList() {
    TResultView* view = AdvListView1;
    if (view->Model()->rowCount() > 0 && !view->currentIndex().isValid())
        view->setCurrentIndex(view->Model()->index(0, view->Model()->CheckColumn()));
    view->setFocus();
}

int TMainForm::ResultSortColumn() const {
    return AdvListView1->SortColumn();
}

int TMainForm::ResultSortDirection() const {
    return AdvListView1->SortDirection();
}

TColumnLayout TMainForm::ShownResultColumns() const {
    return AdvListView1->ShownColumns();
}

void TMainForm::SetResultColumnLayout(const QString& layoutText) {
    AdvListView1->ApplyColumnLayout(layoutText);
}

void TMainForm::BuildColumnsMenu(QMenu* menu, bool crcDisabled) {
    AdvListView1->BuildColumnsMenu(menu, crcDisabled);
}

// Returns the Auto Select button's top-left corner in screen coordinates, as a place for a popup
// menu.
QPoint TMainForm::AutoSelectMenuPoint() const {
    return AutoSelectButton->mapToGlobal(QPoint(0, 0));
}

void TMainForm::AddResultList(QWidget* list) {
    ResultArea->addWidget(list);
}

void TMainForm::ShowResultList(QWidget* list) {
    ResultArea->setCurrentWidget(list);
}

void TMainForm::ShowFileResultList() {
    ResultArea->setCurrentWidget(AdvListView1);
}

void TMainForm::ShowFilesScanned(const QString& text) {
    TotalFilesTextout->setText(text);
}

void TMainForm::ShowDuplicateTotals(const QString& duplicates, const QString& diskUsing) {
    DuplicateTextout->setText(duplicates);
    DiskUsingTextout->setText(diskUsing);
}

void TMainForm::ShowSelectedTotals(const TSelectionTotals& totals) {
    SelectedTextout->setText(SelectedPanelText(totals));
}

QString TMainForm::DuplicatePanelText() const {
    return DuplicateTextout->text();
}

void TMainForm::SetExportMenu(QMenu* menu) {
    // Plain setParent resets the window flags and would turn the menu into a child widget. Passing
    // the menu's own flags keeps it a popup while the export button becomes its owner.
    menu->setParent(ExportListButton, menu->windowFlags());
    ExportListButton->setMenu(menu);
}

// Only Delete and Move are refreshed. Each is enabled when ControlAvailable allows it, which in
// e-mail mode is always.
void TMainForm::RefreshActionButtons() {
    for (QWidget* w :
         {static_cast<QWidget*>(DeleteSelectedButton), static_cast<QWidget*>(MoveSelectedButton)})
        w->setEnabled(ControlAvailable(w));
}

void TMainForm::SetBusy(bool busy) {
    // Disabling the central widget disables every band at once. The status bar is not part of it
    // and stays enabled.
    centralWidget()->setEnabled(!busy);
}

} // namespace kestrix::gui
