#pragma once

#include "results/resultmenu.h"
#include "scan/filerecords.h"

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

    // The folder browser of the custom-path commands; nothing when cancelled.
    std::optional<TCustomPath> BrowseCustomPath(const QString& title, const QString& boxCaption);

private:
    TResultMenuContext MenuContext() const;
    const TFileInfoType* FocusedFile() const;
    void RunMenuItem(TResultMenuItem item);

    TMainForm& FForm;
    TResultMenu* FMenu;
    TPicturePreviewForm* FPreview;
};

// The object name of the custom-path browser and of its check box, for tests.
inline constexpr char CustomPathDialogName[] = "BrowseCustomPathDialog";
inline constexpr char IncludeSubfoldersBoxName[] = "IncludeSubfoldersCheck";

} // namespace kestrix::gui
