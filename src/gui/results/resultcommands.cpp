/*
 * Carries out the result list's context menu and command keys against the main form's state. The
 * constructor wires every menu action and the form's command-key signal to RunMenuItem. The form's
 * menu-request and auto-select signals go through PopupMenu1Popup, which refreshes the item states
 * before the menu pops up. File commands act on the focused row through FocusedFile, which returns
 * null in Outlook view or when no valid row is focused. They pass the file's full path to the
 * desktop helpers, to the form's file actions or to the picture preview window, which is created
 * once and reused.
 */
#include "gui/results/resultcommands.h"

#include "core/base/localtext.h"
#include "core/platform/folderpaths.h"
#include "core/platform/specialfolders.h"
#include "core/results/resultlist.h"
#include "gui/actions/fileactions.h"
#include "gui/app/mainform.h"
#include "gui/email/emailmode.h"
#include "gui/results/filecommands.h"
#include "gui/results/picturedecode.h"
#include "gui/results/picturepreviewform.h"
#include "gui/results/resultmenu.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TResultCommands::TResultCommands(TMainForm& form, TResultMenu* menu)
    : QObject(&form), FForm(form), FMenu(menu), FPreview(new TPicturePreviewForm(&form)) {
    using I = TResultMenuItem;
    FMenu->SetUnavailable({I::CrcCalculator}); // its command is still to come
    // Each enum value from 0 to ResultMenuItemCount − 1 is captured by its own lambda, so one
    // dispatcher serves every action.
    for (int i = 0; i < ResultMenuItemCount; ++i) {
        const auto item = static_cast<I>(i);
        connect(FMenu->Item(item), &QAction::triggered, this, [this, item] { RunMenuItem(item); });
    }
    connect(&form, &TMainForm::ResultMenuRequested, this, [this](const QPoint& globalPos) {
        // The states are recomputed right before each popup, since the focused row, the mode and
        // the search state may have changed since the last one.
        PopupMenu1Popup();
        FMenu->popup(globalPos);
    });
    connect(&form, &TMainForm::ResultCommandKey, this, &TResultCommands::RunMenuItem);
    connect(&form, &TMainForm::AutoSelectRequested, this, &TResultCommands::AutoSelectButtonClick);
    CreateExportMenu();
}

void TResultCommands::RunMenuItem(TResultMenuItem item) {
    using I = TResultMenuItem;
    switch (item) {
    case I::FileProperties:
        return FileProperties1Click();
    case I::OpenFile:
        return Openfilewithassociatedprogram1Click();
    case I::OpenFolder:
        return Openfoldercontainingthefile1Click();
    case I::OpenRecycleBin:
        return OpenRecycleBin1Click();
    case I::PicturePreview:
        return PicturePreview1Click();
    case I::RemoveFolder:
        return Excludethisfolderonly1Click();
    case I::RemoveFolderTree:
        return Excludethisfolderandallitssubfolders1Click();
    case I::RemoveFileType:
        return Excludeallofthisfiletype1Click();
    case I::SetOriginalsFile:
        return mniSetMasterFileClick();
    case I::SetOriginalsFolder:
        return mniSetMasterFolderClick();
    case I::SetOriginalsFolderTree:
        return mniSetMasterFolderAndSubfoldersClick();
    case I::SetOriginalsCustomPath:
        return mniSetMasterCustomPathClick();
    case I::SelectDuplicatesMount:
        return mniSelectAllInDriveLetterClick();
    case I::SelectDuplicatesFolder:
        return SelectAllinFolder1Click();
    case I::SelectDuplicatesFolderTree:
        return SelectAllinSubdirectoriesClick();
    case I::SelectDuplicatesCustomPath:
        return mniSelectAllInCustomPathClick();
    // The Leave items share one handler, which is told by the rule which file of each group to
    // keep.
    case I::LeaveNewest:
        return LeaveOnlyOneClick(TKeepOneRule::Newest);
    case I::LeaveOldest:
        return LeaveOnlyOneClick(TKeepOneRule::Oldest);
    case I::LeaveHighestBitRate:
        return LeaveOnlyOneClick(TKeepOneRule::HighestBitRate);
    case I::LeaveLowestBitRate:
        return LeaveOnlyOneClick(TKeepOneRule::LowestBitRate);
    case I::LeaveLargestPicture:
        return LeaveOnlyOneClick(TKeepOneRule::LargestPicture);
    case I::InvertSelection:
        return InvertSelection1Click();
    case I::CleanList:
        return Cleanthelistfromresolvedduplicates1Click();
    case I::SaveList:
        return Savelistofduplicatestofile1Click();
    case I::LoadList:
        return Loadlistofduplicatesfromfile1Click();
    case I::DeleteFile:
        // Deletion goes through the form's file actions rather than a handler of this class.
        return FForm.FileActions()->Deletethisfile1Click();
    case I::CrcCalculator: // the calculator's command is still to come
    case I::RemoveMenu:    // submenus run nothing themselves
    case I::SetOriginalsMenu:
    case I::SelectDuplicatesMenu:
    case I::LeaveOnlyMenu:
    case I::Columns:
        return;
    }
}

TResultMenuContext TResultCommands::MenuContext() const {
    TResultMenuContext c;
    // The view mode of the shown columns and the compare mode of the settings come from different
    // sources and are passed separately.
    c.ViewMode = FForm.ColCompareMode();
    c.CompareMode = FForm.Settings().CompareMode;
    c.MasterSelectMode = FForm.SourceTargetMode();
    // The Start button doubles as Stop: a list is loaded only while no search runs.
    c.StartEnabled = FForm.StartEnabled() && FForm.State().Idle;
    c.Rows = FForm.ResultRowCount();
    c.FocusedRow = FForm.FocusedResultRow();
    // The preview extensions are queried from QImageReader's installed formats on each call.
    c.PreviewExtensions = PreviewExtensions();
    return c;
}

const TFileInfoType* TResultCommands::FocusedFile() const {
    const int focused = FForm.FocusedResultRow();
    // In Outlook view no file is returned; a focus of -1 or one past the last row gives null as
    // well.
    if (FForm.ColCompareMode() == TCompareMode::cmOutlook || focused < 0 || focused >= FForm.ResultRowCount())
        return nullptr;
    // The returned pointer refers into the form's state, not to a copy.
    return &FileAtRow(FForm.State(), focused);
}

void TResultCommands::PopupMenu1Popup() {
    // The special folders are detected afresh on each popup; the lambda gives ResultMenuStates the
    // mount of any folder it asks about.
    const TSpecialFolders folders = TSpecialFolders::Detect();
    FMenu->ApplyStates(ResultMenuStates(
        FForm.State(), MenuContext(), [&folders](const QString& folder) { return folders.MountOf(folder); }));
    // The CRC column's item is disabled in the columns menu unless the settings compare by CRC32.
    FForm.BuildColumnsMenu(FMenu->ColumnsMenu(), FForm.Settings().CompareMode != TCompareMode::cmCRC32);
}

void TResultCommands::AutoSelectButtonClick() {
    // In Outlook view the e-mail mode's own auto-select runs instead, and this menu is not shown.
    if (FForm.ColCompareMode() == TCompareMode::cmOutlook)
        return FForm.EmailMode()->AutoSelectButtonClick();
    FForm.FocusResultList();
    PopupMenu1Popup();
    FMenu->popup(FForm.AutoSelectMenuPoint());
}

void TResultCommands::Openfilewithassociatedprogram1Click() {
    if (const TFileInfoType* file = FocusedFile())
        OpenWithDefaultProgram(FForm.State().FullPath(*file), &FForm);
}

void TResultCommands::Openfoldercontainingthefile1Click() {
    if (const TFileInfoType* file = FocusedFile())
        ShowInFolder(FForm.State().PathTable[static_cast<std::size_t>(file->PathInd)],
                     FForm.State().FullPath(*file), &FForm);
}

void TResultCommands::FileProperties1Click() {
    if (const TFileInfoType* file = FocusedFile())
        ShowFileProperties(FForm.State().FullPath(*file), &FForm);
}

void TResultCommands::OpenRecycleBin1Click() {
    // In Outlook view the command does nothing.
    if (FForm.ColCompareMode() != TCompareMode::cmOutlook)
        OpenTrash(FForm.FileActions()->Trash, &FForm);
}

void TResultCommands::PicturePreview1Click() {
    const TFileInfoType* file = FocusedFile();
    if (file == nullptr)
        return;
    const ScanState& state = FForm.State();
    TPreviewRequest request{state.FullPath(*file), {}, -1};
    // A reference and a distance are added only in picture view, and only for a file whose picture
    // data was read.
    if (FForm.ColCompareMode() == TCompareMode::cmPictures && file->PictureInfo->Read) {
        request.Distance = file->PictureInfo->Distance;
        // The file's index in DupFiles, taken from its pointer, is the number GroupReference looks
        // up.
        const auto real = static_cast<std::int32_t>(file - state.DupFiles.data());
        // When the file is itself its group's reference, no reference pane is shown; the picture
        // still gets its distance.
        if (const std::int32_t reference = GroupReference(state, real); reference != real)
            request.ReferencePath = state.FullPath(state.DupFiles[static_cast<std::size_t>(reference)]);
    }
    // FPreview is the one window made in the constructor; each call reuses it.
    FPreview->Preview(request);
}

std::optional<TCustomPath> TResultCommands::BrowseCustomPath(const QString& title,
                                                             const QString& boxCaption) {
    QFileDialog dialog(&FForm, title);
    // The dialog and its check box are both named, so each can be found by its object name.
    dialog.setObjectName(QString::fromLatin1(CustomPathDialogName));
    // Qt's own dialog, so that the check box can sit in it.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly |
                      QFileDialog::DontResolveSymlinks);
    dialog.setFileMode(QFileDialog::Directory);
    const TFileInfoType* focused = FocusedFile();
    // The dialog starts in the focused file's folder, or in the home folder when no file is
    // focused or the view is Outlook.
    dialog.setDirectory(focused != nullptr
                            ? FForm.State().PathTable[static_cast<std::size_t>(focused->PathInd)]
                            : QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = new QCheckBox(boxCaption, &dialog);
    box->setObjectName(QString::fromLatin1(IncludeSubfoldersBoxName));
    // The box goes into a new row spanning the whole grid; if the dialog's layout is not a grid,
    // the box is not placed in any layout.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    // Cancelling, or accepting with nothing selected, gives no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen folder gets a trailing slash, and the check box's state is returned with it.
    return TCustomPath{WithTrailingSlash(dialog.selectedFiles().constFirst()), box->isChecked()};
}

} // namespace kestrix::gui
