#pragma once

#include "core/results/exportlist.h"
#include "core/results/resultmenu.h"
#include "core/results/selectionrules.h"
#include "core/scan/filerecords.h"

#include <optional>
#include <QObject>
#include <QString>

class QMenu;

namespace kestrix::gui {

class TMainForm;
class TPicturePreviewForm;
class TResultMenu;

// A folder chosen in the custom-path browser and the state of its one check box.
struct TCustomPath {
    QString Path; // with a trailing "/"
    bool IncludeSubfolders = false;
};

// The commands of the result list: its context menu, the Auto Select button and the commands on
// the focused file. Each handler is what a menu item, key or button runs; the rules themselves
// live in the core.
class TResultCommands : public QObject {
    Q_OBJECT

public:
    explicit TResultCommands(TMainForm& form);

    TResultMenu* PopupMenu1() const { return FMenu; }
    TPicturePreviewForm* PicturePreviewForm() const { return FPreview; }

    // Sets the items' states and caption details for the focused row, as when the menu opens.
    void PopupMenu1Popup();
    void AutoSelectButtonClick();

    // Commands on the focused file
    void Openfilewithassociatedprogram1Click();
    void Openfoldercontainingthefile1Click();
    void FileProperties1Click();
    void OpenRecycleBin1Click();
    void PicturePreview1Click();

    // Selection rules (resultrulecommands.cpp)
    void InvertSelection1Click();
    void LeaveOnlyOneClick(TKeepOneRule rule);
    void mniSetMasterFileClick();
    void mniSetMasterFolderClick();
    void mniSetMasterFolderAndSubfoldersClick();
    void mniSetMasterCustomPathClick();
    void mniSelectAllInDriveLetterClick();
    void SelectAllinFolder1Click();
    void SelectAllinSubdirectoriesClick();
    void mniSelectAllInCustomPathClick();
    void Excludethisfolderonly1Click();
    void Excludethisfolderandallitssubfolders1Click();
    void Excludeallofthisfiletype1Click();
    void Cleanthelistfromresolvedduplicates1Click();

    // Exports and duplicate lists (resultexports.cpp)
    QMenu* ExportPopupMenu() const { return FExportMenu; }
    void ExportPopupMenuPopup();
    void ExportList(TExportFormat filter);
    void Savelistofduplicatestofile1Click();
    void Loadlistofduplicatesfromfile1Click();

    // The folder browser of the custom-path commands, opened at the focused file's folder; nothing
    // when cancelled.
    std::optional<TCustomPath> BrowseCustomPath(const QString& title, const QString& boxCaption);

private:
    TResultMenuContext MenuContext() const;
    const TFileInfoType* FocusedFile() const;
    void RunMenuItem(TResultMenuItem item);
    void CreateExportMenu();
    // After a rule changed check marks / after entries left the list.
    void SelectionRuleDone(bool changed);
    void EntriesRemoved(bool changed);
    TViewOrder ViewOrder() const;
    std::optional<TCustomPath> AskCustomPath();
    // The folders of the custom-path browser; nothing when the list is too short, the browser was
    // cancelled or no folder of the result lies there.
    std::optional<TFolderSet> AskCustomFolders(std::size_t minListSize);
    // The focused file's folder and every folder below it.
    TFolderSet FolderTreeOf(const TFileInfoType& file) const;

    TMainForm& FForm;
    TResultMenu* FMenu;
    TPicturePreviewForm* FPreview;
    QMenu* FExportMenu = nullptr;
    QString FLastListFolder; // where the last export or list was saved or loaded
};

// The object name of the custom-path browser and of its check box, for tests.
inline constexpr char CustomPathDialogName[] = "BrowseCustomPathDialog";
inline constexpr char IncludeSubfoldersBoxName[] = "IncludeSubfoldersCheck";

} // namespace kestrix::gui
