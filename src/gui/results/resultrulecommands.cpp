/*
 * Runs the selection rules and removal commands of the result list's context menu. Each handler
 * works out the focused file or a chosen folder set, calls a core function on the form's ScanState
 * and passes that function's result on. Rules that change checks go to SelectionRuleDone, which
 * repaints and recounts. Commands that remove rows go to EntriesRemoved, which resets the row
 * count, rewrites the statistics texts and recounts. Handlers on the focused file do nothing when
 * none is focused. The custom-path commands refuse lists shorter than a minimum and stop on cancel
 * or on an empty folder set.
 */
#include "core/base/localtext.h"
#include "core/results/resultlist.h"
#include "core/search/statisticstexts.h"
#include "gui/app/mainform.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/results/resultcommands.h"
#include "gui/results/resultmenu.h"
#include "gui/results/resultview.h"

#include <QLabel>

// The selection rules and the removing commands of the context menu: each asks what it needs,
// lets the core apply the rule and shows the outcome.

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// When the rule changed nothing, there is no repaint and no recount.
void TResultCommands::SelectionRuleDone(bool changed) {
    if (!changed)
        return;
    FForm.AdvListView1->Model()->RepaintAll();
    FForm.CountSelected();
}

void TResultCommands::EntriesRemoved(bool changed) {
    if (!changed)
        return;
    ScanState& state = FForm.State();
    // The row count is LastDupIndex() + 1, so 41 gives 42 rows. If it returns -1, the count
    // becomes 0, which also clears the thumbnails.
    FForm.AdvListView1->Model()->SetRowCount(state.LastDupIndex() + 1);
    // The duplicate and disk-usage texts are computed again from the reduced state.
    const TStatisticsTexts texts = StatisticsTexts(ResultStatistics(state));
    FForm.DuplicateTextout->setText(texts.Duplicates);
    FForm.DiskUsingTextout->setText(texts.DiskUsing);
    FForm.CountSelected();
}

TViewOrder TResultCommands::ViewOrder() const {
    TViewOrder order;
    // The view's sort column number is taken as a column tag.
    order.Column = static_cast<TKSXColumn>(FForm.AdvListView1->SortColumn());
    order.Direction = FForm.AdvListView1->SortDirection();
    order.CompareColumns = FForm.Settings().CompareColumns;
    return order;
}

std::optional<TCustomPath> TResultCommands::AskCustomPath() {
    return BrowseCustomPath(LocalText("SelectCustomPath"), LocalText("IncludeSubfolders"));
}

void TResultCommands::InvertSelection1Click() {
    SelectionRuleDone(InvertSelection(FForm.State()));
}

void TResultCommands::LeaveOnlyOneClick(TKeepOneRule rule) {
    SelectionRuleDone(LeaveOnlyOnePerGroup(FForm.State(), rule));
}

void TResultCommands::mniSetMasterFileClick() {
    // The row comes from the current index, and its RealNumber from DupSortList names the file to
    // keep.
    const QModelIndex focused = FForm.AdvListView1->currentIndex();
    if (!focused.isValid() || FocusedFile() == nullptr)
        return;
    ScanState& state = FForm.State();
    SelectionRuleDone(
        SetOriginalFile(state, state.DupSortList[static_cast<std::size_t>(focused.row())].RealNumber));
}

void TResultCommands::mniSetMasterFolderClick() {
    // The folder set holds only the focused file's folder, by its PathInd.
    if (const TFileInfoType* file = FocusedFile())
        SelectionRuleDone(SetOriginalFolders(FForm.State(), FolderOnly(FForm.State(), file->PathInd)));
}

void TResultCommands::mniSetMasterFolderAndSubfoldersClick() {
    if (const TFileInfoType* file = FocusedFile())
        SelectionRuleDone(SetOriginalFolders(FForm.State(), FolderTreeOf(*file)));
}

std::optional<TFolderSet> TResultCommands::AskCustomFolders(std::size_t minListSize) {
    ScanState& state = FForm.State();
    // A list below the minimum ends here without showing the folder browser.
    if (state.DupFiles.size() < minListSize)
        return std::nullopt;
    const std::optional<TCustomPath> chosen = AskCustomPath();
    if (!chosen)
        return std::nullopt;
    TFolderSet folders = CustomPathFolders(state, chosen->Path, chosen->IncludeSubfolders);
    // An empty set means no result lies under the chosen path, so the rule is not run.
    if (folders.IsEmpty())
        return std::nullopt;
    return folders;
}

TFolderSet TResultCommands::FolderTreeOf(const TFileInfoType& file) const {
    const ScanState& state = FForm.State();
    // The tree starts at the PathTable entry of the file's folder.
    return FolderTree(state, state.PathTable[static_cast<std::size_t>(file.PathInd)]);
}

void TResultCommands::mniSetMasterCustomPathClick() {
    if (const auto folders = AskCustomFolders(MinListSize::SetOriginalFolders))
        SelectionRuleDone(SetOriginalFolders(FForm.State(), *folders));
}

void TResultCommands::mniSelectAllInDriveLetterClick() {
    ScanState& state = FForm.State();
    // The special folders are detected again on each click. Unlike the folder variants, this one
    // passes its own minimum list size to SelectDuplicatesIn.
    if (const TFileInfoType* file = FocusedFile())
        SelectionRuleDone(SelectDuplicatesIn(
            state,
            FoldersOnSameMount(state, state.PathTable[static_cast<std::size_t>(file->PathInd)],
                               TSpecialFolders::Detect()),
            MinListSize::SelectOnMount));
}

void TResultCommands::SelectAllinFolder1Click() {
    if (const TFileInfoType* file = FocusedFile())
        SelectionRuleDone(SelectDuplicatesIn(FForm.State(), FolderOnly(FForm.State(), file->PathInd)));
}

void TResultCommands::SelectAllinSubdirectoriesClick() {
    if (const TFileInfoType* file = FocusedFile())
        SelectionRuleDone(SelectDuplicatesIn(FForm.State(), FolderTreeOf(*file)));
}

void TResultCommands::mniSelectAllInCustomPathClick() {
    if (const auto folders = AskCustomFolders(MinListSize::SelectInFolders))
        SelectionRuleDone(SelectDuplicatesIn(FForm.State(), *folders));
}

void TResultCommands::Excludethisfolderonly1Click() {
    if (const TFileInfoType* file = FocusedFile())
        EntriesRemoved(
            RemoveFoldersFromResults(FForm.State(), FolderOnly(FForm.State(), file->PathInd), ViewOrder()));
}

void TResultCommands::Excludethisfolderandallitssubfolders1Click() {
    if (const TFileInfoType* file = FocusedFile())
        EntriesRemoved(RemoveFoldersFromResults(FForm.State(), FolderTreeOf(*file), ViewOrder()));
}

void TResultCommands::Excludeallofthisfiletype1Click() {
    if (const TFileInfoType* file = FocusedFile())
        EntriesRemoved(RemoveFileTypeFromResults(FForm.State(), FileExtension(file->Name), ViewOrder()));
}

void TResultCommands::Cleanthelistfromresolvedduplicates1Click() {
    ScanState& state = FForm.State();
    // Below the minimum list size the command does nothing, not even the confirmation.
    if (state.DupFiles.size() < MinListSize::CleanResolved)
        return;
    // Every '&' is removed from the menu caption before it serves as the dialog title, so "&Clean"
    // becomes "Clean".
    QString caption = FMenu->Item(TResultMenuItem::CleanList)->text();
    caption.remove(u'&');
    if (ShowMessage(&FForm, QMessageBox::Question, LocalText("ConfirmCleanList"),
                    QMessageBox::Yes | QMessageBox::No, caption) != QMessageBox::Yes)
        return;
    // Runs only after a Yes.
    EntriesRemoved(CleanResolvedFromList(state, ViewOrder()));
}

} // namespace kestrix::gui
