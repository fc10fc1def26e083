#include "gui/tools/updatestartup.h"

namespace kestrix::gui {

// Does nothing until the update check lands.
void CheckForUpdateOnStartup(QWidget*) {
}

} // namespace kestrix::gui
