#pragma once

#include <QIcon>

namespace kestrix::gui {

// The small pictures of master select mode: an ordinary file (image 0) and a file in a master
// folder (image 1), also shown on the master tab.
QIcon FileRowImage();
QIcon MasterRowImage();

} // namespace kestrix::gui
