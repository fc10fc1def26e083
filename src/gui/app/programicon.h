#pragma once

#include <QIcon>

namespace kestrix::gui {

// The program's icon: the one the desktop's icon theme holds for "kestrix" (installed with the
// program), else the copy built into the program. Drawing it needs Qt's SVG plugins (libqt6svg6).
QIcon ProgramIcon();

} // namespace kestrix::gui
