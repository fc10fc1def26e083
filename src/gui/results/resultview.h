#pragma once

#include "core/results/resultmenu.h"
#include "core/settings/columnlayout.h"
#include "gui/results/resultmodel.h"

#include <array>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace kestrix::gui {

// The result list: a virtual view of TResultModel whose check boxes the clicks, Shift ranges and
// keys change through the model, sorting by a header click, and the columns menu. The sort column
// and the anchor of Shift ranges are the view's own.
class TResultView : public QTreeView {
    Q_OBJECT

public:
    TResultView(ScanState& state, QWidget* parent = nullptr);

    TResultModel* Model() const { return FModel; }

    // What the view needs of the window's setup.
    void SetCompareMode(TCompareMode viewMode, TCompareMode searchMode);
    void SetMasterSelectMode(bool on);
    void SetCompareColumns(TKSXColumnSet columns) { FCompareColumns = columns; }
    // The flag of master select mode that stops the confirmations for this result set.
    void ResetMasterWarning() { FDisableMasterWarning = false; }

    // Shows `rows` rows after a search, sorted by the group column ascending.
    void ShowResults(int rows);

    // Columns and their layout text (tag:width in display order).
    void ApplyColumnLayout(const QString& text);
    QString ColumnLayoutText() const;
    void RestoreDefaultColumns();
    TColumnLayout ShownColumns() const;
    void BuildColumnsMenu(QMenu* menu, bool crcDisabled);
    void ColumnMenuItemClick(int tag);
    QMenu* ColumnsPopupMenu() const { return FColumnsPopupMenu; }

    // The handlers, callable as the user would reach them.
    void LeftClickCell(int row, int tag, bool shift);
    void ToggleFocusedRow();
    void ColumnClick(int tag);
    int SortColumn() const { return FSortSection; }
    int SortDirection() const { return FSortDirection; }
    // The row of the last click or Space that toggled a check, -1 after the rows changed.
    int SelectionAnchor() const { return FSelectionAnchor; }
    void DeselectAll();

    // The master confirmations: true when the user refuses. They ask nothing once the warning is
    // switched off for this result set.
    bool AskSelectMasterFile();
    bool AskSelectMasterFiles();

Q_SIGNALS:
    // Selected changed somewhere: the window recounts.
    void SelectionChanged();
    // A key or a double click that runs a command of the context menu on the focused row.
    void CommandKey(TResultMenuItem item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLayout(const TColumnLayout& layout);
    bool AskMasterConfirmation(const char* constant);
    int CreationIndex(int tag) const;
    int LeftmostShownTag() const;
    void HeaderClicked(int section);
    void UpdateCheckColumn();
    enum class TToggle { Flipped, Resolved, Refused };
    // Flips the check of a row's file through the model after the master confirmation.
    TToggle ToggleRow(int row);
    // Room beyond the columns' own widths goes to Path and File Name (or the last column when
    // neither is shown); the layout text keeps the widths without it.
    void FitColumns();
    void SectionResized(int tag, int newSize);

    ScanState& FState;
    TResultModel* FModel;
    QStyledItemDelegate* FDelegate;
    QMenu* FColumnsPopupMenu;
    TCompareMode FViewMode = TCompareMode::cmCRC32;
    TCompareMode FSearchMode = TCompareMode::cmCRC32;
    bool FMasterSelectMode = false;
    bool FDisableMasterWarning = false;
    TKSXColumnSet FCompareColumns = DefaultMusicCompareColumns;
    int FSortSection = static_cast<int>(TKSXColumn::ecDupGroup);
    int FSortDirection = 0;
    int FSelectionAnchor = -1;
    int FRowsBeforeReset = 0;
    std::array<int, KSXColumnCount> FNaturalWidths{};
    bool FFitting = false;
};

} // namespace kestrix::gui
