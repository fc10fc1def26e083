#pragma once

#include "core/email/olscanner.h"
#include "core/scan/columns.h"

#include <QAbstractTableModel>
#include <QFont>

namespace kestrix::gui {

// The result list in e-mail mode: a model over the scanner's e-mails in view order
// (SortedItems), one column per column tag, nothing stored per row. Check marks go through
// setData into the e-mails' Checked; a deleted e-mail cannot be checked.
class TEmailResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TEmailResultModel(email::TOlScanner& scanner, QObject* parent = nullptr);

    // Takes the scanner's row count (after a scan, a removal or a clean).
    void Reset();
    void RepaintAll();
    // Sorts the view by a column tag; descending negates the comparison.
    void SortByColumn(TKSXColumn column, bool descending);
    int CheckColumn() const { return int(TKSXColumn::ecFilePath); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    email::TOlScanner& FScanner;
    int FRows = 0;
    QFont FResolvedFont;
};

} // namespace kestrix::gui
