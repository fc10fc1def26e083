/*
 * Carries out the e-mail result's commands for the main window, all through FOlScanner, which
 * holds the items and their checked state. After a command changes checks, the view repaints and
 * CountSelected refreshes the selected totals. After rows are removed, the model is reset instead.
 * Delete, move and undo take the count actually done from the scanner, refresh the undo button and
 * report that count in a box. Calls that reach the mail store run inside Guarded.
 */
#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/email/olexport.h"
#include "core/platform/fileproperties.h"
#include "core/results/resultselection.h"
#include "core/search/statisticstexts.h"
#include "gui/actions/fileactions.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/email/emailmode.h"
#include "gui/email/emailresultview.h"
#include "gui/results/resultmenu.h"

#include <QTreeWidget>

// The commands on the e-mail result: its menu, selections, Delete and Move with their boxes,
// opening e-mails and folders, totals and exports. The rules themselves are the scanner's.

namespace kestrix::gui {

using namespace Qt::StringLiterals;
using namespace kestrix::email;

namespace {

// Walks every node of the folder tree in order. It compares the TOlFolder pointer stored in column
// 0's user role with the path, without regard to case, and skips nodes that carry none. Returns
// the first match, or null.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& path) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const TOlFolder* f = static_cast<const TOlFolder*>((*it)->data(0, Qt::UserRole).value<void*>());
            f && f->FolderPath.compare(path, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

} // namespace

void TEmailMode::ShowTotals() {
    const TStatisticsTexts texts = StatisticsTexts(FOlScanner->Statistics());
    FForm.ShowFilesScanned(texts.TotalFiles);
    FForm.ShowDuplicateTotals(texts.Duplicates, texts.DiskUsing);
}

// Sums count and size over every item index from 0 to Count(), taking each item whose Checked flag
// is set.
void TEmailMode::CountSelected() {
    TSelectionTotals totals;
    for (int i = 0; i < FOlScanner->Count(); ++i) {
        const TOlMailItem& item = std::as_const(*FOlScanner).Items(i);
        if (item.Checked) {
            ++totals.Count;
            totals.Size += item.Size;
        }
    }
    FForm.ShowSelectedTotals(totals);
}

// Used when rows are added or removed: a reset rebuilds the rows, where a repaint only redraws
// them.
void TEmailMode::RowsChanged() {
    ListView->Model()->Reset();
    CountSelected();
}

// The menu's states come from the shared result menu rules, given e-mail mode for both view and
// compare mode, no master selection and Start disabled. The folder-based items get the focused
// item's folder path as their caption detail. Without a focused row or folder, the detail is
// empty.
void TEmailMode::PopupMenu1Popup() {
    TResultMenuContext c;
    c.ViewMode = TCompareMode::cmOutlook;
    c.CompareMode = TCompareMode::cmOutlook;
    c.MasterSelectMode = false;
    c.StartEnabled = false;
    c.Rows = ListView->Model()->rowCount();
    c.FocusedRow = ListView->FocusedRow();
    PopupMenu1->ApplyStates(ResultMenuStates(FForm.State(), c, [](const QString&) { return QString(); }));
    QString folder;
    if (c.FocusedRow >= 0 && FOlScanner->SortedItems(c.FocusedRow).Folder)
        folder = DisplayFolderPath(FOlScanner->SortedItems(c.FocusedRow).Folder->FolderPath);
    for (TResultMenuItem item : {TResultMenuItem::SetOriginalsFolder, TResultMenuItem::SelectDuplicatesFolder,
                                 TResultMenuItem::RemoveFolder})
        PopupMenu1->SetMenuCaptionDetail(item, folder);
    ListView->BuildColumnsMenu(PopupMenu1->ColumnsMenu());
}

// Commands that only change checks break out to the shared repaint and recount. Commands that
// change rows or refresh on their own return early. needRow makes the focused-row commands do
// nothing when no row is focused.
void TEmailMode::RunMenuItem(TResultMenuItem item) {
    using I = TResultMenuItem;
    const int row = ListView->FocusedRow();
    const auto needRow = [row] {
        return row >= 0;
    };
    switch (item) {
    case I::OpenFile:
        return OpenItem();
    case I::OpenFolder:
        return OpenFolder();
    case I::OpenRecycleBin:
        return OpenDeletedItems();
    case I::DeleteFile:
        return DeleteThisFile();
    case I::RemoveFolder:
    case I::RemoveFolderTree:
        if (needRow()) {
            FOlScanner->RemoveItemsByFolder(row, item == I::RemoveFolderTree);
            RowsChanged();
        }
        return;
    case I::SetOriginalsFile:
        if (needRow())
            FOlScanner->SelectAllButThisItemInGroup(row);
        break;
    case I::SetOriginalsFolder:
    case I::SetOriginalsFolderTree:
        if (needRow())
            FOlScanner->SelectAllButItemsInFolder(row, item == I::SetOriginalsFolderTree);
        break;
    case I::SetOriginalsCustomPath:
        Guarded([this] { FOlScanner->SelectAllButItemsInCustomFolder(); });
        break;
    case I::SelectDuplicatesFolder:
    case I::SelectDuplicatesFolderTree:
        if (needRow())
            FOlScanner->SelectAllItemsInFolder(row, item == I::SelectDuplicatesFolderTree);
        break;
    case I::SelectDuplicatesCustomPath:
        Guarded([this] { FOlScanner->SelectAllItemsInCustomFolder(); });
        break;
    case I::LeaveNewest:
    case I::LeaveOldest:
        FOlScanner->SelectAllButByReceivedTime(item == I::LeaveNewest);
        break;
    case I::InvertSelection:
        FOlScanner->InvertSelection();
        break;
    case I::CleanList:
        return CleanList();
    default: // file-only commands: disabled in e-mail mode
        return;
    }
    ListView->Model()->RepaintAll();
    CountSelected();
}

void TEmailMode::DeselectAll() {
    FOlScanner->DeselectAll();
    ListView->Model()->RepaintAll();
    CountSelected();
}

void TEmailMode::CleanList() {
    FOlScanner->CleanResolved();
    RowsChanged();
    ShowTotals();
}

void TEmailMode::DeleteSelectedButtonClick() {
    // With nothing checked, no box is shown at all.
    const int n = FOlScanner->CheckedCount();
    if (n == 0)
        return;
    if (ShowMessage(&FForm, QMessageBox::Question,
                    FormatText(LocalText("WantDeleteNumEmails"), {CountToText(n)}),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    SetStatus(u" "_s + LocalText("StatusDeletingEmails"));
    FForm.SetProgress(0);
    int d = 0;
    // Cut short by an error, the count says how many were done before it.
    Guarded([&] { d = FOlScanner->DeleteSelected(); });
    d = FOlScanner->LastActionDone();
    FForm.SetProgress(100);
    SetStatus(u" "_s + LocalText("StatusWaiting"));
    ListView->Model()->RepaintAll();
    CountSelected();
    UpdateUndoButton();
    ShowMessage(&FForm, QMessageBox::Information,
                FormatText(LocalText("NumberOfEmailsDeleted"), {CountToText(d), CountToText(n)}));
}

// Acts on the focused item only, not on the checked ones. The box asks about one e-mail, and the
// report shows d of 1.
void TEmailMode::DeleteThisFile() {
    const int row = ListView->FocusedRow();
    if (row < 0)
        return;
    if (ShowMessage(&FForm, QMessageBox::Question, FormatText(LocalText("WantDeleteNumEmails"), {u"1"_s}),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    int d = 0;
    Guarded([&] { d = FOlScanner->DeleteItem(FOlScanner->SortedItems(row)); });
    ListView->Model()->RepaintAll();
    CountSelected();
    UpdateUndoButton();
    ShowMessage(&FForm, QMessageBox::Information,
                FormatText(LocalText("NumberOfEmailsDeleted"), {CountToText(d), u"1"_s}));
}

// Unlike delete, the move starts without asking first.
void TEmailMode::MoveSelectedButtonClick() {
    const int n = FOlScanner->CheckedCount();
    if (n == 0)
        return;
    FForm.SetProgress(0);
    int m = 0;
    Guarded([&] { m = FOlScanner->MoveSelected(); });
    m = FOlScanner->LastActionDone();
    FForm.SetProgress(100);
    ListView->Model()->RepaintAll();
    CountSelected();
    UpdateUndoButton();
    ShowMessage(&FForm, QMessageBox::Information,
                FormatText(LocalText("NumberOfEmailsMoved"), {CountToText(m), CountToText(n)}));
}

void TEmailMode::UpdateUndoButton() {
    FForm.FileActions()->SetUndoAvailable(FOlScanner->CanUndo());
}

// The journal's last action decides what happens. An empty Id means there is nothing to undo, and
// the undo button is refreshed in case it still showed undo as available.
void TEmailMode::UndoLastAction() {
    const TMailAction last = TMailJournal(FOlScanner->JournalPath).LastAction();
    if (last.Id.isEmpty()) {
        ShowMessage(&FForm, QMessageBox::Information, LocalText("NothingToUndo"));
        UpdateUndoButton();
        return;
    }
    if (ShowMessage(&FForm, QMessageBox::Question,
                    FormatText(LocalText("WantUndoEmails"), {CountToText(last.Moved.size())}),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TMailUndoReport report;
    // Preset from the journal, so the message still has a total when the guarded call does not
    // assign report.
    report.Total = int(last.Moved.size());
    Guarded([&] { report = FOlScanner->UndoLastAction(); });
    ListView->Model()->RepaintAll();
    CountSelected();
    UpdateUndoButton();
    QString text = FormatText(LocalText("NumberOfEmailsRestored"),
                              {CountToText(report.Back.size()), CountToText(report.Total)});
    if (!report.Error.isEmpty())
        text += u"\n\n"_s + report.Error;
    ShowMessage(&FForm, QMessageBox::Information, text);
}

// Opens the live mail item behind the focused row. A window returned by the opener is kept as
// LastMessageWindow.
void TEmailMode::OpenItem() {
    const int row = ListView->FocusedRow();
    if (row < 0)
        return;
    Guarded([&] {
        if (TMailItemPtr live = FOlScanner->LiveItem(row))
            if (QWidget* window = Opener.Open(*live, &FForm))
                LastMessageWindow = window;
    });
}

// Folders open in the window's own mail folder tree: selected, unfolded and scrolled into view.
void TEmailMode::OpenFolder() {
    const int row = ListView->FocusedRow();
    if (row < 0 || !FOlScanner->SortedItems(row).Folder)
        return;
    if (QTreeWidgetItem* node = FindNode(tvOutlookFolders, FOlScanner->SortedItems(row).Folder->FolderPath)) {
        tvOutlookFolders->setCurrentItem(node);
        tvOutlookFolders->scrollToItem(node);
        tvOutlookFolders->setFocus();
    }
}

// If the store has no default deleted-items folder, or the tree has no node for it, nothing
// changes.
void TEmailMode::OpenDeletedItems() {
    Guarded([this] {
        TMailFolderPtr trash = FOlScanner->Store().GetDefaultFolder(TDefaultFolder::olFolderDeletedItems);
        if (!trash)
            return;
        if (QTreeWidgetItem* node = FindNode(tvOutlookFolders, GetFolderPath(*trash))) {
            tvOutlookFolders->setCurrentItem(node);
            tvOutlookFolders->scrollToItem(node);
            tvOutlookFolders->setFocus();
        }
    });
}

// The export takes the tags of the shown columns in their order, plus the scanned folder names and
// the duplicate panel text. On failure the error is shown and nothing is opened; on success the
// exported file is opened.
void TEmailMode::ExportList(TExportFormat format, const QString& path) {
    TExportView view;
    for (const TColumnLayoutItem& column : ListView->ShownColumns())
        view.Columns.push_back(column.Tag);
    view.IncludeFolders = FOlScanner->GetScanFolderNames();
    view.DuplicatePanelText = FForm.DuplicatePanelText();
    const TExportOutcome outcome = ExportEmailList(path, format, *FOlScanner, view);
    if (!outcome.Ok) {
        ShowMessage(&FForm, QMessageBox::Critical, outcome.Error);
        return;
    }
    ShowMessage(&FForm, QMessageBox::Information, LocalText("ExportComplete"));
    OpenExport(LocalFileUrl(path));
}

} // namespace kestrix::gui
