/*
 * Runs the result list: a single-selection, row-selecting tree over TResultModel, with a private
 * delegate that sets row height, path elision and how pictures are drawn. Mouse clicks,
 * Shift-clicks and keys change check boxes only through the model. A single toggle goes through
 * ToggleRow, which asks the master confirmation first. A Shift range runs from FSelectionAnchor
 * and is checked by the model in one call. Every change emits SelectionChanged so the window can
 * recount. A model reset that changes the row count clears the anchor. A double click and several
 * Ctrl keys emit CommandKey, and each resize calls FitColumns.
 */
#include "gui/results/resultview.h"

#include "core/base/localtext.h"
#include "core/results/resultlist.h"
#include "core/results/resultselection.h"
#include "core/results/selectionrules.h"
#include "gui/app/messagedlgcheck.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace kestrix::gui {

namespace {

// Rows are 16 pixels high unless the font needs more.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // In picture mode a row is as high as its small picture.
    void SetMinimumRowHeight(int height) { FMinimumRowHeight = height; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Height is the largest of 16, the font height plus 2, and the minimum. For example, a
        // 13-pixel font gives 15, so the row is 16; in picture mode ThumbnailSide + 4 usually
        // wins.
        size.setHeight(std::max({16, option.fontMetrics.height() + 2, FMinimumRowHeight}));
        return size;
    }
    // Clicks and keys reach the check boxes through the view, which asks the master confirmations.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        // Returning false stops the base delegate from flipping a check box on click or key. The
        // check state then changes only in the view's handlers, after the master confirmation.
        return false;
    }

protected:
    // A long path keeps its start and its end; its whole text is the cell's tooltip.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == static_cast<int>(TKSXColumn::ecFilePath))
            option->textElideMode = Qt::ElideMiddle;
        if (index.column() == static_cast<int>(TKSXColumn::ecPicture)) {
            // The picture column draws its icon at thumbnail size, centred, not at the view's
            // 16x16 icon size.
            option->decorationSize = QSize(ThumbnailSide, ThumbnailSide);
            option->decorationAlignment = Qt::AlignCenter;
            // A picture keeps its colours on the selected row; the style would tint it.
            const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!picture.isNull()) {
                QIcon icon(picture);
                // Giving the Selected mode the same pixmap means the style draws the plain picture
                // and no tinted variant.
                icon.addPixmap(picture, QIcon::Selected);
                option->icon = icon;
            }
        }
    }

private:
    // Zero leaves only the 16-pixel and font rules in force.
    int FMinimumRowHeight = 0;
};

} // namespace

TResultView::TResultView(ScanState& state, QWidget* parent)
    : QTreeView(parent), FState(state), FModel(new TResultModel(state, this)),
      FColumnsPopupMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("AdvListView1"));
    setModel(FModel);
    // Kept as the base type. SetCompareMode casts it back to TRowDelegate, which holds because
    // only this line creates it.
    FDelegate = new TRowDelegate(this);
    setItemDelegate(FDelegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One row is measured for all rows, so a change of row height needs a new layout pass.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Selection is only the focused row. The file checks are model data and are changed by the
    // click handlers.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));

    QPalette colours = palette();
    // Setting both groups keeps the selected row the same colour when the view loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(58, 110, 165));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);

    QHeaderView* columns = header();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setStretchLastSection(false); // the view shares its spare room itself (FitColumns)
    setTextElideMode(Qt::ElideMiddle);     // a long path keeps its start and its end
    columns->setSortIndicatorShown(true);
    // Starts on FSortSection, which is the group column, ascending.
    columns->setSortIndicator(FSortSection, Qt::AscendingOrder);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette headerColours = columns->palette();
    headerColours.setColor(QPalette::Button, QColor(218, 218, 218));
    columns->setPalette(headerColours);
    connect(columns, &QHeaderView::sectionClicked, this, &TResultView::HeaderClicked);
    // The menu is rebuilt each time it opens. Its CRC entry is disabled when the search did not
    // run in CRC32 mode.
    connect(columns, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        BuildColumnsMenu(FColumnsPopupMenu, FSearchMode != TCompareMode::cmCRC32);
        FColumnsPopupMenu->popup(header()->viewport()->mapToGlobal(pos));
    });
    // A moved column can change which column carries the check boxes.
    connect(columns, &QHeaderView::sectionMoved, this, &TResultView::UpdateCheckColumn);
    // New or fewer rows: the anchor's row may be another file or gone. A re-sort keeps it.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FRowsBeforeReset = FModel->rowCount(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // A re-sort of 120 rows keeps 120 and keeps the anchor. Deleting two rows leaves 118, so
        // the anchor becomes -1.
        if (FModel->rowCount() != FRowsBeforeReset)
            FSelectionAnchor = -1;
    });
    connect(columns, &QHeaderView::sectionResized, this,
            [this](int tag, int, int newSize) { SectionResized(tag, newSize); });
    // Runs after the header signals are connected, so any move or resize it causes reaches the
    // handlers above.
    RestoreDefaultColumns();
}

void TResultView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Runs after the base handler so FitColumns works with the new viewport width.
    FitColumns();
}

// Only viewMode changes rows. searchMode is kept for the CRC entry of the columns menu.
void TResultView::SetCompareMode(TCompareMode viewMode, TCompareMode searchMode) {
    FViewMode = viewMode;
    FSearchMode = searchMode;
    const bool pictures = viewMode == TCompareMode::cmPictures;
    // The cast is valid because the constructor installed a TRowDelegate. Picture rows get
    // ThumbnailSide + 4 pixels; other modes get 0, which leaves the font rule in force.
    static_cast<TRowDelegate*>(FDelegate)->SetMinimumRowHeight(pictures ? ThumbnailSide + 4 : 0);
    FModel->SetPictureMode(pictures);
    scheduleDelayedItemsLayout(); // the rows' height changed
}

void TResultView::SetMasterSelectMode(bool on) {
    FMasterSelectMode = on;
    FModel->SetMasterSelectMode(on);
}

// A new result always starts sorted by group, ascending. Direction 0 matches the ascending
// indicator set on the next line.
void TResultView::ShowResults(int rows) {
    FSortSection = static_cast<int>(TKSXColumn::ecDupGroup);
    FSortDirection = 0;
    header()->setSortIndicator(FSortSection, Qt::AscendingOrder);
    FModel->SetRowCount(rows);
}

// Counts the shown columns whose tag is below `tag`, in tag order rather than on-screen order.
// With tag 0 hidden and tags 1 and 2 shown, tag 2 gives 1.
int TResultView::CreationIndex(int tag) const {
    int index = 0;
    for (int t = 0; t < tag; ++t)
        if (!header()->isSectionHidden(t))
            ++index;
    return index;
}

// Walks the on-screen positions left to right. Returns -1 when every column is hidden.
int TResultView::LeftmostShownTag() const {
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int tag = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(tag))
            return tag;
    }
    return -1;
}

// Picks the lowest shown tag. If every column is hidden, the model keeps its previous check
// column.
void TResultView::UpdateCheckColumn() {
    for (int tag = 0; tag < KSXColumnCount; ++tag) {
        if (!header()->isSectionHidden(tag)) {
            FModel->SetCheckColumn(tag);
            return;
        }
    }
}

bool TResultView::AskSelectMasterFile() {
    return AskMasterConfirmation("ConfirmSelectMasterFile");
}

bool TResultView::AskSelectMasterFiles() {
    return AskMasterConfirmation("ConfirmSelectMasterFiles");
}

// The callback shows a Yes/No warning with a check box that starts from `disable`. It returns
// whether the user chose Yes and the box's state as the dialog leaves it.
bool TResultView::AskMasterConfirmation(const char* constant) {
    return AskSelectMaster(FDisableMasterWarning, [this, constant](bool disable) {
        const auto answer =
            MessageDlgCheck(this, LocalText(constant), LocalText("DisableWarningForResultSet"), disable,
                            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        return TMasterAnswer{answer == QMessageBox::Yes, disable};
    });
}

// A deleted file returns Resolved and changes nothing. A refused confirmation returns Refused.
// Otherwise the check flips and the result is Flipped.
TResultView::TToggle TResultView::ToggleRow(int row) {
    const ScanState& state = FModel->State();
    const TFileInfoType& file = FileAtRow(state, row);
    if (file.Deleted)
        return TToggle::Resolved;
    // AskSelectMasterFile returns true when the user refuses, so the check stays as it is.
    if (NeedsMasterConfirmation(state, file, FMasterSelectMode) && AskSelectMasterFile())
        return TToggle::Refused;
    // The new state is the opposite of the file's Selected flag, written through the model's check
    // column.
    FModel->setData(FModel->index(row, FModel->CheckColumn()), file.Selected ? Qt::Unchecked : Qt::Checked,
                    Qt::CheckStateRole);
    Q_EMIT SelectionChanged();
    return TToggle::Flipped;
}

// While a search owns the tables the model has no rows; nothing of the tables is read then.
void TResultView::LeftClickCell(int row, int tag, bool shift) {
    // Clicks outside the rows, or while no duplicate table exists, change nothing.
    if (row < 0 || row >= FModel->rowCount() || FState.DupFiles.empty())
        return;
    const int creationIndex = CreationIndex(tag);
    if (!shift) {
        // Whether a plain click toggles depends on the column's position among the shown columns
        // and on whether it is leftmost on screen.
        if (!ClickTogglesRow(creationIndex, tag == LeftmostShownTag()))
            return;
        // The anchor moves after a flip or a deleted row, but not after a refusal.
        if (ToggleRow(row) != TToggle::Refused)
            FSelectionAnchor = row;
        return;
    }
    // Shift ranges work only in the first shown column in tag order.
    if (creationIndex != 0)
        return;
    const TRowRange range = ShiftClickRange(FSelectionAnchor, row);
    // The range check is skipped entirely once the warning is switched off. The question is asked
    // only when some file in the range needs it.
    if (!FDisableMasterWarning && RangeNeedsMasterConfirmation(FState, range, FMasterSelectMode) &&
        AskSelectMasterFiles())
        return;
    // The whole range is checked in one model call. The anchor then moves so the next Shift-click
    // extends from this row.
    FModel->CheckRows(range);
    FSelectionAnchor = row;
    Q_EMIT SelectionChanged();
}

void TResultView::ToggleFocusedRow() {
    const int row = currentIndex().row();
    if (row < 0 || row >= FModel->rowCount() || FState.DupFiles.empty())
        return;
    // Unlike a click, Space moves the anchor only when the check actually flipped.
    if (ToggleRow(row) == TToggle::Flipped)
        FSelectionAnchor = row;
}

void TResultView::DeselectAll() {
    // The signal fires only when the model reports that some check was cleared.
    if (FModel->UncheckAll())
        Q_EMIT SelectionChanged();
}

void TResultView::mousePressEvent(QMouseEvent* event) {
    // The cell is found before the base handler runs. The base handler moves the current row; then
    // the toggle is applied to the clicked cell.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        LeftClickCell(index.row(), index.column(), event->modifiers() & Qt::ShiftModifier);
}

void TResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // A double click on any valid cell opens the file of the focused row.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Q_EMIT CommandKey(TResultMenuItem::OpenFile);
}

void TResultView::keyPressEvent(QKeyEvent* event) {
    // Keys are handled here only with a focused row in a non-empty list. Any other key, including
    // arrows, goes to the base class.
    if (currentIndex().isValid() && FModel->rowCount() > 0) {
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            ToggleFocusedRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            Q_EMIT CommandKey(TResultMenuItem::DeleteFile);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::ControlModifier) {
            DeselectAll();
            event->accept();
            return;
        }
        // Ctrl+O opens the folder, Ctrl+P shows the properties and Ctrl+R opens the file. Other
        // Ctrl keys fall through to the base class.
        if (event->modifiers() == Qt::ControlModifier) {
            const auto command = [&]() -> std::optional<TResultMenuItem> {
                switch (event->key()) {
                case Qt::Key_O:
                    return TResultMenuItem::OpenFolder;
                case Qt::Key_P:
                    return TResultMenuItem::FileProperties;
                case Qt::Key_R:
                    return TResultMenuItem::OpenFile;
                default:
                    return std::nullopt;
                }
            }();
            if (command) {
                Q_EMIT CommandKey(*command);
                event->accept();
                return;
            }
        }
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kestrix::gui
