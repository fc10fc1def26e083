/*
 * Lets the user build a list of folders to search. A directory-only QFileSystemModel feeds the
 * tree. Add, or a double-click, passes the tree's current folder to AddFolder, which takes the
 * folder's form from ExistingFolderEntry and selects an entry that is already listed instead of
 * adding a duplicate. Remove deletes the current list entry. UpdateButtons runs after every change
 * to the list, so OK is enabled only while the list has entries and Remove only while a row is
 * current. ExecuteSelectFolders loads the caller's list first and writes the chosen list back only
 * when the dialog is accepted.
 */
#include "gui/tools/selectfoldersform.h"

#include "core/scan/folderentries.h"
#include "gui/tools/shadower.h"

#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TfrmSelectFolders::TfrmSelectFolders(QWidget* parent)
    : QDialog(parent), FLanguage(new TLanguageController(u"SelectFoldersForm"_s, this)) {
    setObjectName(u"frmSelectFolders"_s);
    auto* frame = new QFrame(this);
    frame->setObjectName(u"SelectFoldersFrame"_s);
    frame->setMinimumSize(600, 370);
    frame->setStyleSheet(u"#SelectFoldersFrame { background: white; border: 2px solid #2F5597; }"_s);
    FShadower = new TShadower(this, frame);

    auto* title = new QLabel(frame);
    title->setObjectName(u"lblTitle"_s);
    title->setStyleSheet(u"color: #2F5597; font-size: 13pt; font-weight: bold"_s);
    imgClose = new QToolButton(frame);
    imgClose->setObjectName(u"imgClose"_s);
    imgClose->setText(u"\u2715"_s);
    imgClose->setAutoRaise(true);
    imgClose->setFocusPolicy(Qt::NoFocus);

    ShellModel = new QFileSystemModel(this);
    // Only directories are listed, without the "." and ".." entries, so the tree never offers a
    // file to Add.
    ShellModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    ShellModel->setReadOnly(true);
    // The model is rooted at the file-system root, so every folder can be reached from the tree.
    ShellModel->setRootPath(u"/"_s);
    ShellTree = new QTreeView(frame);
    ShellTree->setObjectName(u"ShellTree"_s);
    ShellTree->setModel(ShellModel);
    // Columns from 1 on (size, type, date) are hidden, leaving only the folder names.
    for (int column = 1; column < ShellModel->columnCount(); ++column)
        ShellTree->hideColumn(column);
    ShellTree->setHeaderHidden(true);
    // The home folder starts as the current folder, so Add works at once; if the model gives no
    // index for it, nothing is current.
    ShellTree->setCurrentIndex(ShellModel->index(QDir::homePath()));
    AddButton = new QPushButton(frame);
    AddButton->setObjectName(u"AddButton"_s);
    RemoveButton = new QPushButton(frame);
    RemoveButton->setObjectName(u"RemoveButton"_s);
    lbSelected = new QListWidget(frame);
    lbSelected->setObjectName(u"lbSelected"_s);
    OKButton = new QPushButton(frame);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(frame);
    CancelButton->setObjectName(u"CancelButton"_s);

    auto* top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(imgClose);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddButton);
    middle->addWidget(RemoveButton);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(ShellTree, 1);
    lists->addLayout(middle);
    lists->addWidget(lbSelected, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 10, 12);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    FLanguage->Add(u"lblTitle.Caption"_s, u"Specify Folder: Choose where to search"_s,
                   [title](const QString& t) { title->setText(t); });
    FLanguage->AddText(AddButton, u"Add"_s);
    FLanguage->AddText(RemoveButton, u"Remove"_s);
    FLanguage->AddText(OKButton, u"OK"_s);
    FLanguage->AddText(CancelButton, u"Cancel"_s);
    connect(AddButton, &QPushButton::clicked, this, &TfrmSelectFolders::AddButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TfrmSelectFolders::RemoveButtonClick);
    // A double-click first makes the item current, so AddButtonClick then adds the folder that was
    // double-clicked.
    connect(ShellTree, &QTreeView::doubleClicked, this, &TfrmSelectFolders::AddButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(imgClose, &QToolButton::clicked, this, &QDialog::reject);
    // The current row decides whether Remove is enabled, so the buttons are updated whenever it
    // changes.
    connect(lbSelected, &QListWidget::currentRowChanged, this, &TfrmSelectFolders::UpdateButtons);
    // At the start the list is empty, so OK and Remove both begin disabled.
    UpdateButtons();
}

QStringList TfrmSelectFolders::Folders() const {
    QStringList folders;
    // The list order is kept, so folders come back in the order they were added.
    for (int i = 0; i < lbSelected->count(); ++i)
        folders << lbSelected->item(i)->text();
    return folders;
}

void TfrmSelectFolders::SetFolders(const QStringList& folders) {
    // The given folders go in as they are, without ExistingFolderEntry and without the duplicate
    // check that AddFolder does.
    lbSelected->clear();
    lbSelected->addItems(folders);
    UpdateButtons();
}

void TfrmSelectFolders::AddFolder(const QString& path) {
    // When ExistingFolderEntry gives nothing for the path, the list stays unchanged and no error
    // is shown.
    const std::optional<QString> entry = ExistingFolderEntry(path);
    if (!entry)
        return;
    // Folder names are compared as the file system does: with case.
    const QList<QListWidgetItem*> known =
        lbSelected->findItems(*entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A folder that is already listed is only made current, so adding "/data" twice keeps a single
    // entry.
    if (!known.isEmpty()) {
        lbSelected->setCurrentItem(known.front());
    } else {
        lbSelected->addItem(*entry);
        // The new entry becomes current, so Remove acts on it straight away.
        lbSelected->setCurrentRow(lbSelected->count() - 1);
    }
    UpdateButtons();
}

void TfrmSelectFolders::AddButtonClick() {
    const QModelIndex current = ShellTree->currentIndex();
    // With no current folder in the tree, nothing happens.
    if (current.isValid())
        AddFolder(ShellModel->filePath(current));
}

void TfrmSelectFolders::RemoveButtonClick() {
    // takeItem hands over the item, which is then deleted; with no current row (−1), takeItem
    // returns nullptr and the delete does nothing.
    delete lbSelected->takeItem(lbSelected->currentRow());
    UpdateButtons();
}

void TfrmSelectFolders::UpdateButtons() {
    // OK needs at least one folder, so the dialog can't be accepted with an empty list.
    OKButton->setEnabled(lbSelected->count() > 0);
    RemoveButton->setEnabled(lbSelected->currentRow() >= 0);
}

bool ExecuteSelectFolders(QStringList& folders, QWidget* parent) {
    TfrmSelectFolders form(parent);
    // An empty input leaves the list empty rather than clearing it a second time.
    if (!folders.isEmpty())
        form.SetFolders(folders);
    // On Cancel, the close button or Escape, the caller's folders stay as they were.
    if (form.exec() != QDialog::Accepted)
        return false;
    folders = form.Folders();
    return true;
}

} // namespace kestrix::gui
