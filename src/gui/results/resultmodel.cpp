/*
 * Presents the scan state's duplicate list as a table model. Each cell is worked out on request
 * from ScanState through FileAtRow and ResultCellText, and only a row count, the check column and
 * two display modes are kept here. Check boxes read and write the file's Selected flag directly.
 * Because core rules change the state behind the model, the window calls RepaintAll or RepaintRow
 * afterwards. Small pictures come from TThumbnails, whose Ready signal repaints the picture
 * column.
 */
#include "gui/results/resultmodel.h"

#include "core/base/localtext.h"
#include "core/platform/quoting.h"
#include "core/results/resultlist.h"
#include "gui/results/rowimages.h"
#include "gui/results/thumbnails.h"

#include <QColor>

namespace kestrix::gui {

// Groups whose SortDupNumber is odd get this light green band; the other groups are white.
QColor OddBandColor() {
    return QColor(202, 228, 202);
}

QColor ResolvedTextColor() {
    return QColor(Qt::red);
}

TResultModel::TResultModel(ScanState& state, QObject* parent)
    : QAbstractTableModel(parent), FState(state), FThumbnails(new TThumbnails(ThumbnailSide, this)),
      FFileImage(FileRowImage()), FMasterImage(MasterRowImage()) {
    // Resolved (Deleted) rows are drawn struck through and in ResolvedTextColor.
    FResolvedFont.setStrikeOut(true);
    constexpr int picture = static_cast<int>(TKSXColumn::ecPicture);
    // The handler takes no argument, so each Ready refreshes the decorations of the whole picture
    // column. It does nothing when there are no rows or picture mode is off.
    connect(FThumbnails, &TThumbnails::Ready, this, [this] {
        if (FRows > 0 && FPictureMode)
            Q_EMIT dataChanged(index(0, picture), index(FRows - 1, picture), {Qt::DecorationRole});
    });
}

void TResultModel::SetRowCount(int rows) {
    // A reset is used because the row count itself changes.
    beginResetModel();
    FRows = rows;
    if (rows == 0) // a new search or no result: the old pictures are of no use
        FThumbnails->Clear();
    endResetModel();
}

void TResultModel::SetPictureMode(bool on) {
    FPictureMode = on;
    RepaintAll();
}

void TResultModel::SetCheckColumn(int tag) {
    // Setting the same column again skips the full repaint.
    if (tag == FCheckColumn)
        return;
    FCheckColumn = tag;
    RepaintAll();
}

void TResultModel::SetMasterSelectMode(bool on) {
    FMasterSelectMode = on;
    RepaintAll();
}

void TResultModel::RepaintAll() {
    // Without rows, index(FRows - 1, ...) would be invalid, so nothing is emitted.
    if (FRows > 0)
        Q_EMIT dataChanged(index(0, 0), index(FRows - 1, KSXColumnCount - 1));
}

void TResultModel::RepaintRow(int row) {
    // Rows outside 0..FRows-1 are ignored.
    if (row >= 0 && row < FRows)
        Q_EMIT dataChanged(index(row, 0), index(row, KSXColumnCount - 1));
}

// CheckRange changes the state directly, so every row is repainted.
void TResultModel::CheckRows(TRowRange range) {
    CheckRange(FState, range);
    RepaintAll();
}

// When DeselectAll reports no change, there is no repaint and the result is false.
bool TResultModel::UncheckAll() {
    if (!DeselectAll(FState))
        return false;
    RepaintAll();
    return true;
}

void TResultModel::RetranslateHeaders() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, KSXColumnCount - 1);
}

int TResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : KSXColumnCount;
}

// Deleting one name of a file with several frees no space; the row says so.
static QVariant HardLinkTip(const TFileInfoType& file) {
    // A Links count of 0 or 1 gives no tip.
    if (file.Links <= 1)
        return {};
    return QStringLiteral("Hard link: %1 names of one file").arg(file.Links);
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
    // Rows at or beyond FRows are treated as absent, even if DupSortList holds more entries.
    if (!index.isValid() || index.row() >= FRows)
        return {};
    const int row = index.row();
    const TFileInfoType& file = FileAtRow(FState, row);
    switch (role) {
    case Qt::DisplayRole:
        return ResultCellText(FState, file, static_cast<TKSXColumn>(index.column()));
    case Qt::CheckStateRole:
        // Only the check column reports a check state, so only it draws a box.
        if (index.column() != FCheckColumn)
            return {};
        return file.Selected ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (FPictureMode && index.column() == static_cast<int>(TKSXColumn::ecPicture))
            return FThumbnails->Thumbnail(FState.FullPath(file), file.Size, file.MTimeNs);
        if (!FMasterSelectMode || index.column() != FCheckColumn)
            return {};
        // A file whose PathInd lies below FirstTargetPathIndex shows the master image. For
        // example, with FirstTargetPathIndex 3, PathInd 1 gets FMasterImage and PathInd 4 gets
        // FFileImage.
        return file.PathInd < FState.FirstTargetPathIndex ? FMasterImage : FFileImage;
    case Qt::BackgroundRole:
        // Band colour follows the group number, so group 1 is green, group 2 is white and group 3
        // is green again.
        return FState.DupSortList[static_cast<std::size_t>(row)].SortDupNumber % 2 != 0 ? OddBandColor()
                                                                                        : QColor(Qt::white);
    case Qt::ForegroundRole:
        return file.Deleted ? ResolvedTextColor() : QColor(Qt::black);
    case Qt::FontRole:
        return file.Deleted ? QVariant(FResolvedFont) : QVariant();
    case Qt::ToolTipRole:
        // The whole path, which the cell may show cut in the middle.
        if (index.column() == static_cast<int>(TKSXColumn::ecFilePath)) {
            const QVariant links = HardLinkTip(file);
            const QString path = QuoteName(FState.FullPath(file));
            // The path comes first, with the hard-link note on a second line when there is one.
            return links.isNull() ? path : path + u'\n' + links.toString();
        }
        return HardLinkTip(file);
    default:
        return {};
    }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= KSXColumnCount)
        return {};
    // Each column's caption is looked up anew on every call, so after RetranslateHeaders the view
    // receives the current language.
    return LocalText(KSXColumns[static_cast<std::size_t>(section)].DKLConst);
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the check column is user-checkable.
    return index.column() == FCheckColumn ? flags | Qt::ItemIsUserCheckable : flags;
}

bool TResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= FRows ||
        index.column() != FCheckColumn)
        return false;
    TFileInfoType& file = FileAtRow(FState, index.row());
    // A resolved file refuses the change, so its check stays as it is.
    if (file.Deleted)
        return false;
    // Any value other than Qt::Checked, including Qt::PartiallyChecked, unchecks the file.
    const bool checked = value.toInt() == Qt::Checked;
    if (file.Selected != checked) {
        file.Selected = checked;
        RepaintRow(index.row());
    }
    // The result is true even when the check did not change, because the request itself was valid.
    return true;
}

} // namespace kestrix::gui
