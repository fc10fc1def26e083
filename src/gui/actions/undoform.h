#pragma once

#include "core/actions/actionoutcome.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace kestrix::gui {

// Asks before Undo Last Action: the latest actions of the journal, the one to be undone marked,
// permanent deletes shown as not undoable.
class TUndoForm : public QDialog {
    Q_OBJECT

public:
    TUndoForm(const std::vector<actions::TUndoListLine>& lines, QWidget* parent);

    QListWidget* ActionList;
    QPushButton* UndoButton;
    QPushButton* CancelButton;
};

} // namespace kestrix::gui
