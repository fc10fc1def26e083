#pragma once

class QWidget;

namespace kestrix::gui {

// The silent update check of the welcome sequence: asks the update server in the background and
// opens the update window only when a newer version is offered and no search is running. Shows
// nothing when no server is configured or the check fails.
void CheckForUpdateOnStartup(QWidget* parent);

} // namespace kestrix::gui
