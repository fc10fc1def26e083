/*
 * Works out, when the result list's context menu opens, which items are enabled and visible and
 * what caption detail each one shows. A few flags are derived first: whether a row is focused,
 * whether that row's file is present and unresolved, and which view and compare mode is active.
 * Items are then enabled in groups by those flags, and the mode-specific and master-mode items are
 * shown or hidden. Last, caption details are filled in from the focused file's folder, mount and
 * name. That step reads the Enabled flags, so it has to come after the enabling.
 */
#include "core/results/resultmenu.h"

#include "core/results/resultlist.h"
#include "core/results/selectionrules.h"

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

using Item = TResultMenuItem;

// Indexes by the enum's integer value. The array holds Columns + 1 entries, so every item from 0
// to Columns has its own slot.
TResultMenuItemState& At(TResultMenuStates& states, Item item) {
    return states[static_cast<std::size_t>(item)];
}

void Enable(TResultMenuStates& states, std::initializer_list<Item> items, bool on) {
    for (const Item item : items)
        At(states, item).Enabled = on;
}

} // namespace

bool PreviewOffered(const QString& name, const QStringList& previewExtensions) {
    const QString extension = FileExtension(name);
    // FileExtension keeps the period, so a name ending in a bare "." gives size 1 and is not
    // offered. mid(1) drops the period and toLower matches the lower-case list: "IMG.JPG" gives
    // ".JPG", then "jpg".
    return extension.size() > 1 && previewExtensions.contains(extension.mid(1).toLower());
}

QStringList BasicPreviewExtensions() {
    return {u"bmp"_s, u"jpg"_s, u"jpeg"_s};
}

QStringList OptionalPreviewExtensions() {
    return {u"png"_s, u"gif"_s, u"webp"_s, u"tif"_s, u"tiff"_s};
}

TResultMenuStates ResultMenuStates(const ScanState& state, const TResultMenuContext& context,
                                   const TMountLookup& mountOf) {
    TResultMenuStates states;
    const bool outlook = context.ViewMode == TCompareMode::cmOutlook;
    // FileAtRow does no bounds check, so the row is tested against Rows before any lookup.
    const bool focused = context.FocusedRow >= 0 && context.FocusedRow < context.Rows;
    // The outlook view looks up no file record, so file stays null there and every item that needs
    // a record stays off.
    const TFileInfoType* file = focused && !outlook ? &FileAtRow(state, context.FocusedRow) : nullptr;
    const bool fileOk = file != nullptr && !file->Deleted;
    const bool hasRows = context.Rows > 0;
    const bool musicMode = context.CompareMode == TCompareMode::cmMusicTags;
    // The rule needs the pictures' sizes, which only a search in picture mode learnt.
    const bool pictureMode = context.ViewMode == TCompareMode::cmPictures;

    Enable(states, {Item::FileProperties}, fileOk);
    // In the outlook view, Open and Delete follow focus alone. Elsewhere they need an unresolved
    // file.
    Enable(states, {Item::OpenFile, Item::DeleteFile}, outlook ? focused : fileOk);
    Enable(states, {Item::OpenFolder}, focused);
    // fileOk is tested first, so file->Name is only read when file is non-null.
    Enable(states, {Item::PicturePreview}, fileOk && PreviewOffered(file->Name, context.PreviewExtensions));
    Enable(states,
           {Item::RemoveFolder, Item::RemoveFolderTree, Item::SetOriginalsFile, Item::SetOriginalsFolder,
            Item::SetOriginalsFolderTree, Item::SelectDuplicatesFolder, Item::SelectDuplicatesFolderTree,
            Item::LeaveNewest, Item::LeaveOldest},
           focused);
    Enable(states, {Item::RemoveFileType, Item::SelectDuplicatesMount}, focused && !outlook);
    Enable(states, {Item::SetOriginalsCustomPath, Item::SelectDuplicatesCustomPath}, hasRows);
    Enable(states, {Item::LeaveHighestBitRate, Item::LeaveLowestBitRate}, focused && musicMode);
    Enable(states, {Item::LeaveLargestPicture}, focused && pictureMode);
    Enable(states, {Item::CleanList}, hasRows);
    Enable(states, {Item::SaveList}, !outlook && hasRows);
    Enable(states, {Item::LoadList}, !outlook && context.StartEnabled);
    Enable(states,
           {Item::OpenRecycleBin, Item::RemoveMenu, Item::SetOriginalsMenu, Item::SelectDuplicatesMenu,
            Item::LeaveOnlyMenu, Item::InvertSelection, Item::Columns},
           true);

    // These items are hidden outside their mode, not merely disabled.
    At(states, Item::LeaveHighestBitRate).Visible = musicMode;
    At(states, Item::LeaveLowestBitRate).Visible = musicMode;
    At(states, Item::LeaveLargestPicture).Visible = pictureMode;
    At(states, Item::CrcCalculator).Visible = false;
    for (const Item item :
         {Item::SetOriginalsMenu, Item::SelectDuplicatesMenu, Item::LeaveOnlyMenu, Item::InvertSelection})
        At(states, item).Visible = !context.MasterSelectMode;

    // A disabled item gets an empty detail, which clears its caption, while an enabled one shows
    // the text. With no file, Detail stays unset and captions are left as they are.
    if (file != nullptr) {
        const QString folder = state.PathTable[static_cast<std::size_t>(file->PathInd)];
        const auto detail = [&states](Item item, const QString& text) {
            At(states, item).Detail = At(states, item).Enabled ? text : QString();
        };
        // mountOf is called even when the item ends up disabled; its result is then dropped.
        detail(Item::SelectDuplicatesMount, mountOf(folder));
        detail(Item::RemoveFolder, folder);
        detail(Item::SelectDuplicatesFolder, folder);
        detail(Item::SetOriginalsFolder, folder);
        detail(Item::RemoveFileType, FileExtension(file->Name));
        detail(Item::SetOriginalsFile, state.FullPath(*file));
    }
    return states;
}

} // namespace kestrix
