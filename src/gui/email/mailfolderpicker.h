#pragma once

#include "core/email/olrecords.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace kestrix::gui {

// The folder picker over the mail stores: every folder as a tree; OK gives the chosen folder.
class TMailFolderPicker : public QDialog {
    Q_OBJECT

public:
    TMailFolderPicker(email::TMailStore& store, QWidget* parent = nullptr);

    // The chosen folder, or nullptr when the user cancelled or it is gone.
    static email::TMailFolderPtr Pick(email::TMailStore& store, QWidget* parent);

    QTreeWidget* Tree() const { return FTree; }
    email::TMailFolderPtr Chosen() const;

private:
    void AddNodes(const std::vector<email::TOlFolderNode>& nodes, QTreeWidgetItem* parent);

    email::TMailStore& FStore;
    email::TOlFolderList FFolders;
    QTreeWidget* FTree;
};

} // namespace kestrix::gui
