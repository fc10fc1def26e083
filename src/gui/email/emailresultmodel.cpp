/*
 * Serves the scanner's e-mails as a table in view order, reading each row through SortedItems and
 * keeping no data of its own except the row count. FRows changes only in Reset, so callers reset
 * after the scanner's items change, and data also checks the scanner's current count in case the
 * two differ. Sorting is done by the scanner inside a layout change, and check marks are written
 * straight into the e-mails.
 */
#include "gui/email/emailresultmodel.h"

#include "core/base/localtext.h"
#include "core/email/olcolumns.h"
#include "gui/results/resultmodel.h"

#include <QColor>

namespace kestrix::gui {

TEmailResultModel::TEmailResultModel(email::TOlScanner& scanner, QObject* parent)
    : QAbstractTableModel(parent), FScanner(scanner) {
    // The strike-out font marks deleted e-mails in the FontRole.
    FResolvedFont.setStrikeOut(true);
    FRows = FScanner.Count();
}

void TEmailResultModel::Reset() {
    beginResetModel();
    FRows = FScanner.Count();
    endResetModel();
}

// Skipped when empty, because index(-1, …) would not be a valid index.
void TEmailResultModel::RepaintAll() {
    if (FRows > 0)
        Q_EMIT dataChanged(index(0, 0), index(FRows - 1, KSXColumnCount - 1));
}

void TEmailResultModel::SortByColumn(TKSXColumn column, bool descending) {
    const email::TOlItemComparison compare = email::EmailColumnComparison(column);
    Q_EMIT layoutAboutToBeChanged();
    // The comparison returns a signed order, so negating it reverses the sort.
    FScanner.Sort([&](const email::TOlMailItem& l, const email::TOlMailItem& r) {
        return descending ? -compare(l, r) : compare(l, r);
    });
    Q_EMIT layoutChanged();
}

int TEmailResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TEmailResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : KSXColumnCount;
}

QVariant TEmailResultModel::data(const QModelIndex& index, int role) const {
    // Checks both the cached FRows and the scanner's count, so a row past either one gives no
    // data.
    if (!index.isValid() || index.row() >= FRows || index.row() >= FScanner.Count())
        return {};
    const email::TOlMailItem& item = FScanner.SortedItems(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return email::EmailCellText(item, TKSXColumn(index.column()));
    case Qt::CheckStateRole:
        if (index.column() != CheckColumn())
            return {};
        return item.Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        // Rows are banded by duplicate group parity: group 3 gets the band color and group 4 gets
        // white.
        return item.DupGroup % 2 != 0 ? OddBandColor() : QColor(Qt::white);
    case Qt::ForegroundRole:
        return item.Deleted ? ResolvedTextColor() : QColor(Qt::black);
    case Qt::FontRole:
        return item.Deleted ? QVariant(FResolvedFont) : QVariant();
    default:
        return {};
    }
}

bool TEmailResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != CheckColumn() ||
        index.row() >= FRows)
        return false;
    email::TOlMailItem& item = FScanner.SortedItems(index.row());
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    // A deleted e-mail can be unchecked but not checked.
    if (checked && item.Deleted)
        return false;
    item.Checked = checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TEmailResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= KSXColumnCount)
        return {};
    // Header text is the localized name from the column table, indexed by section.
    return LocalText(KSXColumns[std::size_t(section)].DKLConst);
}

Qt::ItemFlags TEmailResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace kestrix::gui
