#pragma once

#include "core/results/resultmenu.h"
#include "core/settings/columnlayout.h"
#include "gui/email/emailresultmodel.h"

#include <QTreeView>

namespace kestrix::gui {

// The result list in e-mail mode: TEmailResultModel with the e-mail columns, check boxes in the
// first column, a header click sorting the view (a second click reverses it).
class TEmailResultView : public QTreeView {
    Q_OBJECT

public:
    TEmailResultView(email::TOlScanner& scanner, QWidget* parent = nullptr);

    TEmailResultModel* Model() const { return FModel; }
    // The e-mail row of the focused cell, -1 without one.
    int FocusedRow() const;
    void ApplyColumnLayout(const TColumnLayout& layout);
    TColumnLayout ShownColumns() const;
    void ColumnClick(int tag);

Q_SIGNALS:
    void SelectionChanged();
    // Ctrl+R and Ctrl+O: the menu's open commands on the focused e-mail.
    void CommandKey(TResultMenuItem item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TEmailResultModel* FModel;
    int FSortTag = -1;
    bool FDescending = false;
};

} // namespace kestrix::gui
