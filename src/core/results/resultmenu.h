#pragma once

#include "core/scan/scanstate.h"

#include <array>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

namespace kestrix {

// The items of the result list's context menu, in menu order; the submenus carry their own item.
enum class TResultMenuItem : int {
    FileProperties,
    OpenFile,
    OpenFolder,
    OpenRecycleBin,
    PicturePreview,
    DeleteFile,
    RemoveMenu,
    RemoveFolder,
    RemoveFolderTree,
    RemoveFileType,
    SetOriginalsMenu,
    SetOriginalsFile,
    SetOriginalsFolder,
    SetOriginalsFolderTree,
    SetOriginalsCustomPath,
    SelectDuplicatesMenu,
    SelectDuplicatesMount,
    SelectDuplicatesFolder,
    SelectDuplicatesFolderTree,
    SelectDuplicatesCustomPath,
    LeaveOnlyMenu,
    LeaveNewest,
    LeaveOldest,
    LeaveHighestBitRate,
    LeaveLowestBitRate,
    LeaveLargestPicture,
    InvertSelection,
    CleanList,
    SaveList,
    LoadList,
    CrcCalculator,
    Columns,
};
inline constexpr int ResultMenuItemCount = static_cast<int>(TResultMenuItem::Columns) + 1;

// What the menu's states depend on besides the result itself.
struct TResultMenuContext {
    TCompareMode ViewMode = TCompareMode::cmCRC32;    // the mode the list is set up for
    TCompareMode CompareMode = TCompareMode::cmCRC32; // the chosen compare mode (bit-rate items)
    bool MasterSelectMode = false;
    bool StartEnabled = true; // a new search may start now
    int Rows = 0;             // rows the list shows
    int FocusedRow = -1;
    QStringList PreviewExtensions; // lower case, without the period
};

struct TResultMenuItemState {
    bool Enabled = false;
    bool Visible = true;
    // The caption detail to show; empty to clear it; none to leave the caption as it is.
    std::optional<QString> Detail;
};
using TResultMenuStates = std::array<TResultMenuItemState, ResultMenuItemCount>;

// The mount point that holds a folder (the Linux form of a drive).
using TMountLookup = std::function<QString(const QString& folder)>;

// The states of every item when the menu opens.
TResultMenuStates ResultMenuStates(const ScanState& state, const TResultMenuContext& context,
                                   const TMountLookup& mountOf);

// Whether the picture preview is offered for a file of this name.
bool PreviewOffered(const QString& name, const QStringList& previewExtensions);

// The picture types the preview always offers; others where an image reader for them exists.
QStringList BasicPreviewExtensions();
QStringList OptionalPreviewExtensions();

} // namespace kestrix
