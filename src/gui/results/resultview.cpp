#include "gui/results/resultview.h"

#include "app/localtext.h"
#include "gui/app/messagedlgcheck.h"
#include "results/resultlist.h"
#include "results/resultselection.h"
#include "results/selectionrules.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace kestrix::gui {

namespace {

// Rows are 16 pixels high unless the font needs more.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(16, option.fontMetrics.height() + 2));
        return size;
    }

protected:
    // A long path keeps its start and its end; its whole text is the cell's tooltip.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == static_cast<int>(TKSXColumn::ecFilePath))
            option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

TResultView::TResultView(ScanState& state, QWidget* parent)
    : QTreeView(parent), FState(state), FModel(new TResultModel(state, this)),
      FColumnsPopupMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("AdvListView1"));
    setModel(FModel);
    setItemDelegate(new TRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));

    QPalette colours = palette();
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
    columns->setSortIndicator(FSortSection, Qt::AscendingOrder);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette headerColours = columns->palette();
    headerColours.setColor(QPalette::Button, QColor(218, 218, 218));
    columns->setPalette(headerColours);
    connect(columns, &QHeaderView::sectionClicked, this, &TResultView::HeaderClicked);
    connect(columns, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        BuildColumnsMenu(FColumnsPopupMenu, FSearchMode != TCompareMode::cmCRC32);
        FColumnsPopupMenu->popup(header()->viewport()->mapToGlobal(pos));
    });
    connect(columns, &QHeaderView::sectionMoved, this, &TResultView::UpdateCheckColumn);
    connect(columns, &QHeaderView::sectionResized, this,
            [this](int tag, int, int newSize) { SectionResized(tag, newSize); });
    RestoreDefaultColumns();
}

void TResultView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    FitColumns();
}

void TResultView::SetCompareMode(TCompareMode viewMode, TCompareMode searchMode) {
    FViewMode = viewMode;
    FSearchMode = searchMode;
}

void TResultView::SetMasterSelectMode(bool on) {
    FMasterSelectMode = on;
    FModel->SetMasterSelectMode(on);
}

void TResultView::ShowResults(int rows) {
    FSortSection = static_cast<int>(TKSXColumn::ecDupGroup);
    FSortDirection = 0;
    header()->setSortIndicator(FSortSection, Qt::AscendingOrder);
    FModel->SetRowCount(rows);
}

int TResultView::CreationIndex(int tag) const {
    int index = 0;
    for (int t = 0; t < tag; ++t)
        if (!header()->isSectionHidden(t))
            ++index;
    return index;
}

int TResultView::LeftmostShownTag() const {
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int tag = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(tag))
            return tag;
    }
    return -1;
}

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

bool TResultView::AskMasterConfirmation(const char* constant) {
    return AskSelectMaster(FDisableMasterWarning, [this, constant](bool disable) {
        const auto answer =
            MessageDlgCheck(this, LocalText(constant), LocalText("DisableWarningForResultSet"), disable,
                            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        return TMasterAnswer{answer == QMessageBox::Yes, disable};
    });
}

void TResultView::LeftClickCell(int row, int tag, bool shift) {
    if (FState.DupFiles.empty() || row < 0 || row >= FModel->rowCount())
        return;
    const int creationIndex = CreationIndex(tag);
    if (!shift) {
        if (!ClickTogglesRow(creationIndex, tag == LeftmostShownTag()))
            return;
        TFileInfoType& file = FileAtRow(FState, row);
        if (!file.Deleted) {
            if (NeedsMasterConfirmation(FState, file, FMasterSelectMode) && AskSelectMasterFile())
                return;
            file.Selected = !file.Selected;
            FModel->RepaintRow(row);
            Q_EMIT SelectionChanged();
        }
        FState.SelectionAnchor = row;
        return;
    }
    if (creationIndex != 0)
        return;
    const TRowRange range = ShiftClickRange(FState.SelectionAnchor, row);
    if (!FDisableMasterWarning && RangeNeedsMasterConfirmation(FState, range, FMasterSelectMode) &&
        AskSelectMasterFiles())
        return;
    CheckRange(FState, range);
    FState.SelectionAnchor = row;
    FModel->RepaintAll();
    Q_EMIT SelectionChanged();
}

void TResultView::ToggleFocusedRow() {
    const int row = currentIndex().row();
    if (FState.DupFiles.empty() || row < 0 || row >= FModel->rowCount())
        return;
    TFileInfoType& file = FileAtRow(FState, row);
    if (file.Deleted)
        return;
    if (NeedsMasterConfirmation(FState, file, FMasterSelectMode) && AskSelectMasterFile())
        return;
    file.Selected = !file.Selected;
    FState.SelectionAnchor = row;
    FModel->RepaintRow(row);
    Q_EMIT SelectionChanged();
}

void TResultView::DeselectAll() {
    if (!kestrix::DeselectAll(FState))
        return;
    FModel->RepaintAll();
    Q_EMIT SelectionChanged();
}

void TResultView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        LeftClickCell(index.row(), index.column(), event->modifiers() & Qt::ShiftModifier);
}

void TResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Q_EMIT CommandKey(TResultMenuItem::OpenFile);
}

void TResultView::keyPressEvent(QKeyEvent* event) {
    if (currentIndex().isValid() && FModel->rowCount() > 0) {
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            ToggleFocusedRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::ControlModifier) {
            DeselectAll();
            event->accept();
            return;
        }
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
