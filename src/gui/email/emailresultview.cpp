/*
 * Shows e-mail scan results in a flat, single-selection tree view over a TEmailResultModel built
 * on the scanner. Column visibility, order and width travel as a TColumnLayout. ApplyColumnLayout
 * hides every section, then reveals and places only the listed ones. ShownColumns reads the
 * visible ones back in visual order, and the columns menu edits such a layout before applying it
 * again. Header clicks update the sort state in FSortTag and FDescending. Check-state changes in
 * the model surface as SelectionChanged.
 */
#include "gui/email/emailresultview.h"

#include "core/base/localtext.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TEmailResultView::TEmailResultView(email::TOlScanner& scanner, QWidget* parent)
    : QTreeView(parent), FModel(new TEmailResultModel(scanner, this)) {
    setObjectName(u"EmailResultView"_s);
    setModel(FModel);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true); // the list fills the window, as the file list does
    connect(header(), &QHeaderView::sectionClicked, this, &TEmailResultView::ColumnClick);
    // Only changes that carry the check-state role count as selection changes; other dataChanged
    // notifications, such as text updates, are ignored here.
    connect(FModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    Q_EMIT SelectionChanged();
            });
    ApplyColumnLayout(DefaultColumns(TCompareMode::cmOutlook));
}

int TEmailResultView::FocusedRow() const {
    const QModelIndex index = currentIndex();
    // A current index at or past the model's row count is reported as no row, so callers only need
    // to test for -1.
    return index.isValid() && index.row() < FModel->rowCount() ? index.row() : -1;
}

void TEmailResultView::ApplyColumnLayout(const TColumnLayout& layout) {
    QHeaderView* h = header();
    // Hiding every section first means any column missing from the layout stays hidden.
    for (int section = 0; section < FModel->columnCount(); ++section)
        h->setSectionHidden(section, true);
    int visual = 0;
    for (const TColumnLayoutItem& item : layout) {
        const int section = int(item.Tag);
        if (section < 0 || section >= FModel->columnCount())
            continue;
        h->setSectionHidden(section, false);
        // The running visual position puts the layout's columns first, in layout order; skipped
        // tags do not advance it.
        h->moveSection(h->visualIndex(section), visual++);
        // Widths below 20 pixels are raised to 20, so a column cannot disappear by width alone.
        h->resizeSection(section, std::max(item.Width, 20));
    }
}

TColumnLayout TEmailResultView::ShownColumns() const {
    TColumnLayout layout;
    const QHeaderView* h = header();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int section = h->logicalIndex(visual);
        if (!h->isSectionHidden(section))
            layout.push_back({TKSXColumn(section), h->sectionSize(section)});
    }
    return layout;
}

void TEmailResultView::BuildColumnsMenu(QMenu* menu) {
    menu->clear();
    // Only columns that belong to the Outlook mode set are offered, even when the model has more.
    for (int tag = 0; tag < FModel->columnCount(); ++tag) {
        if (!HasColumn(OutlookModeColumns, static_cast<TKSXColumn>(tag)))
            continue;
        QAction* item = menu->addAction(LocalText(KSXColumns[static_cast<std::size_t>(tag)].DKLConst));
        item->setCheckable(true);
        item->setChecked(!header()->isSectionHidden(tag));
        connect(item, &QAction::triggered, this, [this, tag](bool show) {
            TColumnLayout layout = ShownColumns();
            // Showing appends the column at the end with width 100. Hiding removes it only while
            // at least two columns are visible, so the last visible column cannot be switched off.
            if (show)
                layout.push_back({static_cast<TKSXColumn>(tag), 100});
            else if (layout.size() > 1)
                std::erase_if(layout,
                              [tag](const TColumnLayoutItem& c) { return static_cast<int>(c.Tag) == tag; });
            ApplyColumnLayout(layout);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(LocalText("RestoreDefaults")), &QAction::triggered, this,
            [this] { ApplyColumnLayout(DefaultColumns(TCompareMode::cmOutlook)); });
}

void TEmailResultView::ColumnClick(int tag) {
    // Clicking the same column again flips the order, and a different column always starts
    // ascending. Example: clicking 3 gives ascending, clicking 3 again gives descending, a third
    // click on 3 gives ascending, and then clicking 5 gives ascending.
    FDescending = tag == FSortTag && !FDescending;
    FSortTag = tag;
    FModel->SortByColumn(TKSXColumn(tag), FDescending);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(tag, FDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TEmailResultView::keyPressEvent(QKeyEvent* event) {
    // Space toggles the check mark of the focused e-mail, as in the file list.
    if (event->key() == Qt::Key_Space && FocusedRow() >= 0) {
        const QModelIndex check = FModel->index(FocusedRow(), FModel->CheckColumn());
        // Reading the current state first makes Space a toggle; the return below keeps the tree
        // view from also handling Space.
        const bool checked = check.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        FModel->setData(check, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return;
    }
    // Exactly Ctrl and nothing else is required, so Ctrl+Shift+R and similar keys fall through to
    // the tree view.
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_R || event->key() == Qt::Key_O)) {
        Q_EMIT CommandKey(event->key() == Qt::Key_R ? TResultMenuItem::OpenFile
                                                    : TResultMenuItem::OpenFolder);
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kestrix::gui
