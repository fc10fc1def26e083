#pragma once

#include <QString>

class QWidget;

namespace kestrix::gui {

// The folder browser with one extra check box under it: true with the chosen folder (ending with
// "/") and the box's last state; false when the user cancels or the choice is no folder.
bool BrowseCustomPath(QWidget* parent, const QString& title, const QString& checkCaption, QString& path,
                      bool& checked);

// The object name of the extra box, for tests and accessibility tools.
inline constexpr char BrowseCustomPathCheckName[] = "BrowseCustomPathCheck";

} // namespace kestrix::gui
