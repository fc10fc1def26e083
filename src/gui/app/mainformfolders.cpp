#include "core/scan/folderentries.h"
#include "core/scan/folderwalker.h"
#include "gui/app/folderlistbox.h"
#include "gui/app/mainform.h"
#include "gui/email/emailmode.h"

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
    QStringList& include = FSourceTargetMode ? FSettings.SourceDirectories : FSettings.Directories;
    QStringList& exclude = FSourceTargetMode ? FSettings.TargetDirectories : FSettings.ExcludeDirectories;
    include = DirectoriesListBox->Entries();
    exclude = ExcludeDirectoriesListBox->Entries();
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

void TMainForm::edtFolderKeyDown() {
    if (FColCompareMode == TCompareMode::cmOutlook)
        return;
    if (AddFolderToList(ActiveList(), edtFolder->text().trimmed()))
        SyncFolderLists();
    edtFolder->clear();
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
    for (const QString& path : paths)
        if (const auto folder = DroppedItemFolder(path))
            added = AddFolderToList(ActiveList(), *folder) || added;
    if (added)
        SyncFolderLists();
}

} // namespace kestrix::gui
