#pragma once

#include <QIcon>

namespace kestrix::gui {

// The wizard's pictures, drawn at any scale: a rounded tile (file types) or a folder (locations)
// in the given colour, with a white symbol on it.
QIcon WizardTileIcon(const QColor& colour, const QString& symbol);
QIcon WizardFolderIcon(const QColor& colour, const QString& symbol);

} // namespace kestrix::gui
