#pragma once

#include "core/results/resultselection.h"
#include "core/scan/columns.h"
#include "core/scan/scanstate.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>

namespace kestrix::gui {

// The result list as a model over DupFiles in the order of DupSortList: one column per column
// tag (the view hides what is not shown), nothing stored per row. The row count is set by the
// window and is 0 while a search owns the tables. The check box of a row is its file's Selected,
// changed through setData; a resolved file keeps its check.
class TThumbnails;

class TResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TResultModel(ScanState& state, QObject* parent = nullptr);

    // Shows the first `rows` rows of DupSortList (0 empties the view).
    void SetRowCount(int rows);
    // The column in creation order 0 (the lowest shown tag) carries the check box and the image.
    void SetCheckColumn(int tag);
    int CheckColumn() const { return FCheckColumn; }
    // Row images appear in master select mode only.
    void SetMasterSelectMode(bool on);
    // In picture mode the picture column shows each file's small picture.
    void SetPictureMode(bool on);
    bool PictureMode() const { return FPictureMode; }
    TThumbnails* Thumbnails() const { return FThumbnails; }
    // Every row changed its check or place.
    void RepaintAll();
    void RepaintRow(int row);
    // Column captions in the current language.
    void RetranslateHeaders();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Checks the unresolved files of the rows. Unchecks every file; false when nothing was done.
    void CheckRows(TRowRange range);
    bool UncheckAll();

    const ScanState& State() const { return FState; }

private:
    ScanState& FState;
    int FRows = 0;
    int FCheckColumn = 0;
    bool FMasterSelectMode = false;
    bool FPictureMode = false;
    TThumbnails* FThumbnails;
    QFont FResolvedFont;
    QIcon FFileImage;
    QIcon FMasterImage;
};

// The longer side of the small pictures in the result list, in pixels.
inline constexpr int ThumbnailSide = 64;

// The two colours of group bands and the colour of resolved rows.
QColor OddBandColor();
QColor ResolvedTextColor();

} // namespace kestrix::gui
