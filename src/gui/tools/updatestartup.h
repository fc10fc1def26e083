#pragma once

class QWidget;

namespace kestrix::gui {

// The silent update check of the welcome sequence.
void CheckForUpdateOnStartup(QWidget* parent);

} // namespace kestrix::gui
