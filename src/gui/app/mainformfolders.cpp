#include "core/base/localtext.h"
#include "core/scan/folderentries.h"
#include "core/scan/folderwalker.h"
#include "core/settings/searchsettings.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/mainform.h"
#include "gui/email/emailmode.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

// The two folder lists: adding from the tree, by typing, browsing and dropping, removing, and
// keeping the stored lists of the current master select mode in step.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TFolderListBox* TMainForm::ActiveList() const {
    return AdvPageControl1->currentIndex() == 0 ? DirectoriesListBox : ExcludeDirectoriesListBox;
}

// An existing folder is added once; a folder the list holds already is selected instead.
bool TMainForm::AddFolderToList(TFolderListBox* list, const QString& path) {
    const auto entry = ExistingFolderEntry(path);
    if (!entry)
        return false;
    for (int i = 0; i < list->count(); ++i) {
        if (WithTrailingSlash(list->item(i)->text()) == *entry) {
            list->setCurrentRow(i);
            return true;
        }
    }
    auto* item = new QListWidgetItem(*entry, list);
    list->setCurrentItem(item);
    return true;
}

void TMainForm::SyncFolderLists() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return; // the lists show the scanner's mail folders
    StoredIncludeFolders(FSettings, FSourceTargetMode) = DirectoriesListBox->Entries();
    StoredExcludeFolders(FSettings, FSourceTargetMode) = ExcludeDirectoriesListBox->Entries();
}

void TMainForm::AddDirButtonClick() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return FEmailMode->AddDirButtonClick();
    const QModelIndex folder = ShellTreeView1->currentIndex();
    if (!folder.isValid())
        return;
    AddFolderToList(ActiveList(), ShellModel->filePath(folder));
    SyncFolderLists();
}

void TMainForm::RemoveDirButtonClick() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return FEmailMode->RemoveDirButtonClick();
    const QList<QListWidgetItem*> selected = ActiveList()->selectedItems();
    if (selected.isEmpty())
        return;
    delete selected.front();
    SyncFolderLists();
}

void TMainForm::RemoveAllButtonClick() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return FEmailMode->RemoveAllButtonClick();
    ActiveList()->clear();
    SyncFolderLists();
}

// A folder that is not there stays in the edit to be corrected, and the status line says why.
void TMainForm::edtFolderKeyDown() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return;
    const QString folder = ExpandTypedFolder(edtFolder->text(), QDir::homePath());
    if (folder.isEmpty())
        return;
    if (!AddFolderToList(ActiveList(), folder)) {
        SetStatus(u" "_s + FormatText(LocalText("FolderNotFoundStatus"), {folder}));
        edtFolder->selectAll();
        return;
    }
    SyncFolderLists();
    edtFolder->clear();
    if (!SearchRunning()) // a missing folder said before is no longer the news
        SetStatus(u" "_s + LocalText("StatusWaiting"));
}

void TMainForm::HTMLabel1AnchorClick(const QString& anchor) {
    if (anchor != u"#browse"_s)
        return;
    if (FColCompareMode == TCompareMode::cmOutlook)
        return FEmailMode->BrowseFolder();
    const QString caption = AdvPageControl1->tabText(AdvPageControl1->currentIndex()).trimmed();
    const QString folder = QFileDialog::getExistingDirectory(this, caption, QDir::homePath());
    if (!folder.isEmpty() && AddFolderToList(ActiveList(), folder))
        SyncFolderLists();
}

void TMainForm::DropItems(const QStringList& paths) {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return;
    bool added = false;
    QStringList missing;
    for (const QString& path : paths) {
        if (const auto folder = DroppedItemFolder(path))
            added = AddFolderToList(ActiveList(), *folder) || added;
        else
            missing.append(path);
    }
    if (added)
        SyncFolderLists();
    SayFoldersMissing(missing);
}

// Folders given to the window that are not there are named in the status line, as typed ones are.
void TMainForm::SayFoldersMissing(const QStringList& folders) {
    QStringList said;
    for (const QString& folder : folders)
        said.append(FormatText(LocalText("FolderNotFoundStatus"), {folder}));
    if (!said.isEmpty())
        SetStatus(u" "_s + said.join(u' '));
}

// The folder lists and the tree as e-mail mode and the exports ask for them.

void TMainForm::SetFolderLists(const QStringList& include, const QStringList& exclude) {
    DirectoriesListBox->SetEntries(include);
    ExcludeDirectoriesListBox->SetEntries(exclude);
}

QStringList TMainForm::IncludeFolders() const {
    return DirectoriesListBox->Entries();
}

bool TMainForm::IncludeTabActive() const {
    return AdvPageControl1->currentIndex() == 0;
}

QString TMainForm::SelectedFolder() const {
    const QList<QListWidgetItem*> selected = ActiveList()->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

void TMainForm::SelectFolder(const QString& entry) {
    TFolderListBox* list = ActiveList();
    const QList<QListWidgetItem*> found = list->findItems(entry, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.front());
}

void TMainForm::SetFolderTreeDrops(bool accept) {
    for (TFolderListBox* list : {DirectoriesListBox, ExcludeDirectoriesListBox})
        list->SetAcceptTreeDrops(accept);
}

void TMainForm::AddFolderTreeArea(QWidget* area) {
    auto* row = static_cast<QBoxLayout*>(ShellTreeView1->parentWidget()->layout());
    row->insertWidget(row->indexOf(ShellTreeView1) + 1, area, 1);
}

void TMainForm::ShowFileTree(bool shown) {
    ShellTreeView1->setVisible(shown);
}

} // namespace kestrix::gui
