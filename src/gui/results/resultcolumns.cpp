#include "core/base/localtext.h"
#include "core/results/columnroom.h"
#include "core/results/resultlist.h"
#include "gui/results/resultview.h"

#include <QHeaderView>

// The columns of the result view: one header section per column tag, hidden when not shown and
// moved into the display order of the layout text.

namespace kestrix::gui {

namespace {

TKSXColumnSet OfferedColumns(TCompareMode mode) {
    switch (mode) {
    case TCompareMode::cmMusicTags:
        return MusicModeColumns;
    case TCompareMode::cmOutlook:
        return OutlookModeColumns;
    case TCompareMode::cmPictures:
        return PictureModeColumns;
    default:
        return FileModeColumns;
    }
}

constexpr int RestoreDefaultsItem = KSXColumnCount + 1; // after the separator

// 28 December 2028 23:58:58 as a DOS date and time: wide digits in every field.
constexpr std::int32_t SampleDosTime =
    ((2028 - 1980) << 25) | (12 << 21) | (28 << 16) | (23 << 11) | (58 << 5) | 29;

} // namespace

TColumnLayout TResultView::ShownColumns() const {
    TColumnLayout layout;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int tag = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(tag))
            layout.push_back({static_cast<TKSXColumn>(tag), FNaturalWidths[static_cast<std::size_t>(tag)]});
    }
    return layout;
}

QString TResultView::ColumnLayoutText() const {
    return kestrix::ColumnLayoutText(ShownColumns());
}

void TResultView::ApplyColumnLayout(const QString& text) {
    if (const auto layout = ParseColumnLayout(text))
        ApplyLayout(*layout);
    else
        RestoreDefaultColumns();
}

void TResultView::ApplyLayout(const TColumnLayout& layout) {
    QHeaderView* columns = header();
    // The whole view is frozen, never the header alone: a header switched off by its own call
    // keeps that off state when the view is switched on again, and stops repainting for good.
    const bool frozenBefore = testAttribute(Qt::WA_ForceUpdatesDisabled);
    setUpdatesEnabled(false);
    FFitting = true; // hiding and showing sections resizes them: not the user's widths
    for (int tag = 0; tag < KSXColumnCount; ++tag)
        columns->setSectionHidden(tag, true);
    int position = 0;
    for (const TColumnLayoutItem& item : layout) {
        const int tag = static_cast<int>(item.Tag);
        columns->setSectionHidden(tag, false);
        FNaturalWidths[static_cast<std::size_t>(tag)] = item.Width;
        columns->moveSection(columns->visualIndex(tag), position++);
    }
    FFitting = false;
    FitColumns();
    setUpdatesEnabled(!frozenBefore);
    UpdateCheckColumn();
}

void TResultView::FitColumns() {
    QHeaderView* columns = header();
    const auto natural = [this](int tag) {
        return FNaturalWidths[static_cast<std::size_t>(tag)];
    };
    int total = 0;
    int last = -1;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int tag = columns->logicalIndex(visual);
        if (!columns->isSectionHidden(tag)) {
            total += natural(tag);
            last = tag;
        }
    }
    if (last < 0)
        return;
    // Two thirds of the spare room to Path, one third to File Name: the texts that get long.
    std::vector<std::pair<int, int>> fillers; // tag, share in thirds
    const int path = static_cast<int>(TKSXColumn::ecFilePath);
    const int name = static_cast<int>(TKSXColumn::ecFileName);
    const bool pathShown = !columns->isSectionHidden(path);
    const bool nameShown = !columns->isSectionHidden(name);
    if (pathShown)
        fillers.emplace_back(path, nameShown ? 2 : 3);
    if (nameShown)
        fillers.emplace_back(name, pathShown ? 1 : 3);
    if (fillers.empty())
        fillers.emplace_back(last, 3);
    const int spare = std::max(0, viewport()->width() - total);
    FFitting = true;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int tag = columns->logicalIndex(visual);
        if (columns->isSectionHidden(tag))
            continue;
        int width = natural(tag);
        for (std::size_t i = 0; i < fillers.size(); ++i)
            if (fillers[i].first == tag) // the first filler also takes what the thirds leave over
                width += i == 0 ? spare - (fillers.size() > 1 ? spare * fillers[1].second / 3 : 0)
                                : spare * fillers[i].second / 3;
        columns->resizeSection(tag, width);
    }
    FFitting = false;
}

// A width the user drags is the column's own; the fitting's widths are not.
void TResultView::SectionResized(int tag, int newSize) {
    if (FFitting || tag < 0 || tag >= KSXColumnCount || header()->isSectionHidden(tag))
        return;
    FNaturalWidths[static_cast<std::size_t>(tag)] = newSize;
    FitColumns();
}

void TResultView::RestoreDefaultColumns() {
    TColumnLayout layout = DefaultColumns(FViewMode);
    // The default widths are those of the column table unless the caption and the sort arrow
    // need more in this font.
    const QFontMetrics metrics = header()->fontMetrics();
    for (TColumnLayoutItem& item : layout) {
        const QString caption = LocalText(KSXColumns[static_cast<std::size_t>(item.Tag)].DKLConst);
        item.Width = std::max(item.Width, metrics.horizontalAdvance(caption) + 28);
        if (item.Tag == TKSXColumn::ecLastModified) // a date and time of this locale, whole
            item.Width = std::max(item.Width, metrics.horizontalAdvance(FileDateToText(SampleDosTime)) + 16);
    }
    ApplyLayout(layout);
}

void TResultView::BuildColumnsMenu(QMenu* menu, bool crcDisabled) {
    const TKSXColumnSet offered = OfferedColumns(FViewMode);
    if (menu->actions().isEmpty()) {
        for (int tag = 0; tag < KSXColumnCount; ++tag) {
            QAction* item = menu->addAction(QString());
            item->setCheckable(true);
            item->setData(tag);
            connect(item, &QAction::triggered, this, [this, tag] { ColumnMenuItemClick(tag); });
        }
        menu->addSeparator();
        QAction* restore = menu->addAction(QString());
        connect(restore, &QAction::triggered, this, &TResultView::RestoreDefaultColumns);
    }
    const QList<QAction*> items = menu->actions();
    for (int tag = 0; tag < KSXColumnCount; ++tag) {
        QAction* item = items[tag];
        item->setText(LocalText(KSXColumns[static_cast<std::size_t>(tag)].DKLConst));
        item->setVisible(HasColumn(offered, static_cast<TKSXColumn>(tag)));
        item->setChecked(!header()->isSectionHidden(tag));
        item->setEnabled(!(crcDisabled && tag == static_cast<int>(TKSXColumn::ecCRC)));
    }
    items[RestoreDefaultsItem]->setText(LocalText("RestoreDefaults"));
}

void TResultView::ColumnMenuItemClick(int tag) {
    QHeaderView* columns = header();
    TColumnLayout layout = ShownColumns();
    const bool shown = !columns->isSectionHidden(tag);
    if (shown) {
        if (layout.size() <= 1)
            return; // the last column stays
        std::erase_if(layout,
                      [tag](const TColumnLayoutItem& item) { return static_cast<int>(item.Tag) == tag; });
    } else {
        layout.push_back({static_cast<TKSXColumn>(tag), 100});
        std::vector<int> widths;
        for (const TColumnLayoutItem& item : layout)
            widths.push_back(item.Width);
        MakeRoomForNewColumn(widths);
        for (std::size_t i = 0; i < layout.size(); ++i)
            layout[i].Width = widths[i];
    }
    ApplyLayout(layout);
}

void TResultView::HeaderClicked(int section) {
    if (section == FSortSection)
        FSortDirection = 1 - FSortDirection;
    FSortSection = section;
    header()->setSortIndicator(section, FSortDirection == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    ColumnClick(section);
}

void TResultView::ColumnClick(int tag) {
    if (FModel->rowCount() == 0 || FState.DupFiles.empty())
        return;
    const QModelIndex focused = currentIndex();
    const std::int32_t real =
        focused.isValid() ? FState.DupSortList[static_cast<std::size_t>(focused.row())].RealNumber : -1;
    const int rows = FModel->rowCount();
    SortByColumn(FState, static_cast<TKSXColumn>(tag), FSortDirection, FCompareColumns);
    FModel->SetRowCount(rows);
    if (real < 0)
        return;
    const int row = RowOfFile(FState, real);
    const QModelIndex now = FModel->index(row, FModel->CheckColumn());
    setCurrentIndex(now);
    scrollTo(now);
}

} // namespace kestrix::gui
