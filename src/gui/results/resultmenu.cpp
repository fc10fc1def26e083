/*
 * Builds the result list's context menu in a fixed order and keeps an array from each
 * TResultMenuItem to its action, so callers reach items by enum value rather than by position. Add
 * and AddSubmenu register every caption with the language controller and fill that array.
 * ApplyStates then walks the whole array by index each time states arrive. It combines each rule's
 * enabled flag with the marks set through SetUnavailable, and it appends caption details through
 * SetMenuCaptionDetail. The constructor has to add an action for every enum value, because
 * ApplyStates uses every slot.
 */
#include "gui/results/resultmenu.h"

#include "core/results/selectionrules.h"
#include "gui/app/languagecontroller.h"

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// FLanguage is created in the initializer list, so it exists before the first Add uses it.
TResultMenu::TResultMenu(QWidget* parent)
    : QMenu(parent), FLanguage(new TLanguageController(u"MainForm"_s, this)) {
    using I = TResultMenuItem;
    setObjectName(u"PopupMenu1"_s);
    // The order of the Add, AddSubmenu and addSeparator calls below is the order of the items in
    // the menu.
    Add(this, I::FileProperties, "FileProperties1", "File properties");
    Add(this, I::OpenFile, "Openfilewithassociatedprogram1", "Open file with associated program");
    Add(this, I::OpenFolder, "Openfoldercontainingthefile1", "Open folder containing the file");
    Add(this, I::OpenRecycleBin, "OpenRecycleBin1", "Open Trash");
    Add(this, I::PicturePreview, "PicturePreview1", "Picture preview");
    addSeparator();
    Add(this, I::DeleteFile, "Deletethisfile1", "Delete this file");
    addSeparator();
    // AddSubmenu returns the submenu to fill, while the array keeps the submenu's own action under
    // RemoveMenu.
    QMenu* remove = AddSubmenu(I::RemoveMenu, "mniRemoveFromResults", "Remove this _____ from Results");
    Add(remove, I::RemoveFolder, "Excludethisfolderonly1", "Folder");
    Add(remove, I::RemoveFolderTree, "Excludethisfolderandallitssubfolders1", "Folder and all subfolders");
    Add(remove, I::RemoveFileType, "Excludeallofthisfiletype1", "File type (extension)");
    addSeparator();
    QMenu* originals = AddSubmenu(I::SetOriginalsMenu, "mniSetMaster", "Set originals to");
    Add(originals, I::SetOriginalsFile, "mniSetMasterFile", "This File");
    Add(originals, I::SetOriginalsFolder, "mniSetMasterFolder", "Files in this Folder");
    Add(originals, I::SetOriginalsFolderTree, "mniSetMasterFolderAndSubfolders",
        "Files in this folder and all subfolders");
    Add(originals, I::SetOriginalsCustomPath, "mniSetMasterCustomPath", "Files in custom path ...");
    QMenu* duplicates =
        AddSubmenu(I::SelectDuplicatesMenu, "mniSelectAllIn", "Select all duplicates in this");
    Add(duplicates, I::SelectDuplicatesMount, "mniSelectAllInDriveLetter", "Mount point");
    Add(duplicates, I::SelectDuplicatesFolder, "SelectAllinFolder1", "Folder");
    Add(duplicates, I::SelectDuplicatesFolderTree, "SelectAllinSubdirectories", "Folder and all subfolders");
    Add(duplicates, I::SelectDuplicatesCustomPath, "mniSelectAllInCustomPath", "Custom path ...");
    QMenu* leave = AddSubmenu(I::LeaveOnlyMenu, "mniLeaveOnly", "Select all files: Leave only");
    Add(leave, I::LeaveNewest, "LeaveonlynewestversionineachDupGroup1", "The newest in each group");
    Add(leave, I::LeaveOldest, "LeaveonlyoldestversionineachDupGroup1", "The oldest in each group");
    Add(leave, I::LeaveHighestBitRate, "SelectallbuttheHighestBitRateversionineachGroup1",
        "The highest bit rate in each group");
    Add(leave, I::LeaveLowestBitRate, "SelectallbuttheLowestBitRateversionineachGroup1",
        "The lowest bit rate in each group");
    Add(leave, I::LeaveLargestPicture, "mniLeaveLargestPicture",
        "The largest (pixels), then the newest, in each group");
    Add(this, I::InvertSelection, "InvertSelection1", "Invert Selection");
    // This separator is kept so ApplyStates can show or hide it together with Invert Selection.
    FInvertSeparator = addSeparator();
    Add(this, I::CleanList, "Cleanthelistfromresolvedduplicates1", "Clean the list from resolved duplicates");
    Add(this, I::SaveList, "Savelistofduplicatestofile1", "Save list of duplicates to file ...");
    Add(this, I::LoadList, "Loadlistofduplicatesfromfile1", "Load list of duplicates from file ...");
    addSeparator()->setVisible(false); // belongs to the hidden calculator item
    Add(this, I::CrcCalculator, "CRC32Calculator1", "CRC32 Calculator");
    addSeparator();
    // The Columns submenu is created empty here and handed out through ColumnsMenu.
    FColumns = AddSubmenu(I::Columns, "mniColumns", "Columns");

    // Shortcut keys are set by enum value, so moving an item in the menu keeps its key.
    Item(I::OpenFile)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    Item(I::OpenFolder)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Item(I::FileProperties)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // This loop runs after every Add, so it also reaches the actions of the submenus.
    for (QAction* item : FItems)
        item->setShortcutContext(Qt::WidgetShortcut); // the list handles the keys itself
}

// The action starts without text; the setter registered with the language controller writes its
// caption. Adding the same item twice overwrites its array slot with the later action.
QAction* TResultMenu::Add(QMenu* menu, TResultMenuItem item, const char* name, const char* english) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    FLanguage->Add(action->objectName() + u".Caption"_s, QString::fromLatin1(english),
                   [action](const QString& text) { action->setText(text); });
    FItems[static_cast<std::size_t>(item)] = action;
    return action;
}

// The submenu's object name gets "Menu" appended to tell it apart from its action, so "mniColumns"
// names the action and "mniColumnsMenu" the submenu. The action is what gets stored, so
// ApplyStates enables or hides the whole submenu through it.
QMenu* TResultMenu::AddSubmenu(TResultMenuItem item, const char* name, const char* english) {
    auto* submenu = new QMenu(this);
    submenu->setObjectName(QString::fromLatin1(name) + u"Menu"_s);
    QAction* action = addMenu(submenu);
    action->setObjectName(QString::fromLatin1(name));
    FLanguage->Add(action->objectName() + u".Caption"_s, QString::fromLatin1(english),
                   [action](const QString& text) { action->setText(text); });
    FItems[static_cast<std::size_t>(item)] = action;
    return submenu;
}

// The detail is combined with the action's current text by MenuCaptionWithDetail.
void TResultMenu::SetMenuCaptionDetail(TResultMenuItem item, const QString& detail) {
    QAction* action = Item(item);
    // "&" would turn the next letter of a path into an accelerator.
    QString shown = detail;
    // A detail "a&b" becomes "a&&b", which the menu shows as "a&b".
    shown.replace(u'&', u"&&"_s);
    action->setText(MenuCaptionWithDetail(action->text(), shown));
}

// Marks are only ever set, never cleared here, so an item marked once stays disabled from then on.
void TResultMenu::SetUnavailable(std::initializer_list<TResultMenuItem> items) {
    for (const TResultMenuItem item : items)
        FUnavailable[static_cast<std::size_t>(item)] = true;
}

void TResultMenu::ApplyStates(const TResultMenuStates& states) {
    for (int i = 0; i < ResultMenuItemCount; ++i) {
        const TResultMenuItemState& s = states[static_cast<std::size_t>(i)];
        QAction* action = FItems[static_cast<std::size_t>(i)];
        // An item is enabled only when the rule enables it and it is not marked unavailable.
        // Visibility comes from the rule alone.
        action->setEnabled(s.Enabled && !FUnavailable[static_cast<std::size_t>(i)]);
        action->setVisible(s.Visible);
        // When there is no Detail the caption is left as it is; when there is one, even an empty
        // one, it goes through SetMenuCaptionDetail.
        if (s.Detail)
            SetMenuCaptionDetail(static_cast<TResultMenuItem>(i), *s.Detail);
    }
    // This runs after the loop, so the separator follows Invert Selection's visibility from this
    // same call.
    FInvertSeparator->setVisible(Item(TResultMenuItem::InvertSelection)->isVisible());
}

} // namespace kestrix::gui
