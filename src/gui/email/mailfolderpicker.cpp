/*
 * Shows a modal tree of the folders of a mail store and returns the folder the user picks. The
 * constructor has PopulateFolderTree fill FFolders and return nodes. AddNodes copies those nodes
 * recursively into tree items that carry a pointer to their folder record. Chosen turns the
 * current item back into a store folder by its entry and store IDs. Pick wraps construction, exec
 * and Chosen.
 */
#include "gui/email/mailfolderpicker.h"

#include "core/base/localtext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TMailFolderPicker::TMailFolderPicker(email::TMailStore& store, QWidget* parent)
    : QDialog(parent), FStore(store), FTree(new QTreeWidget(this)) {
    setWindowTitle(LocalText("SelectMailFolder"));
    FTree->header()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTree);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is enabled only while an item is current; the same test is applied once more after the
    // tree is filled.
    connect(FTree, &QTreeWidget::currentItemChanged, ok,
            [ok](QTreeWidgetItem* current) { ok->setEnabled(current != nullptr); });
    AddNodes(email::PopulateFolderTree(FStore, FFolders), nullptr);
    // The first top-level folder starts as current and expanded, so an immediate OK has a choice;
    // an empty tree leaves OK disabled.
    if (FTree->topLevelItemCount() > 0) {
        FTree->setCurrentItem(FTree->topLevelItem(0));
        FTree->topLevelItem(0)->setExpanded(true);
    }
    ok->setEnabled(FTree->currentItem() != nullptr);
    resize(360, 420);
}

void TMailFolderPicker::AddNodes(const std::vector<email::TOlFolderNode>& nodes, QTreeWidgetItem* parent) {
    for (const email::TOlFolderNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
        item->setText(0, node.Caption);
        // The folder record pointer is kept as void* in the item's user role; Chosen casts it back
        // to TOlFolder.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node.Folder)));
        AddNodes(node.Children, item);
    }
}

email::TMailFolderPtr TMailFolderPicker::Chosen() const {
    const QTreeWidgetItem* item = FTree->currentItem();
    if (!item)
        return nullptr;
    const auto* folder = static_cast<const email::TOlFolder*>(item->data(0, Qt::UserRole).value<void*>());
    // The folder is looked up again in the store by its IDs instead of being returned from the
    // record; an item without a folder record gives nullptr.
    return folder ? FStore.GetFolderFromID(folder->EntryID, folder->StoreID) : nullptr;
}

email::TMailFolderPtr TMailFolderPicker::Pick(email::TMailStore& store, QWidget* parent) {
    TMailFolderPicker picker(store, parent);
    return picker.exec() == QDialog::Accepted ? picker.Chosen() : nullptr;
}

} // namespace kestrix::gui
