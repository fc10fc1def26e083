#pragma once

#include "core/actions/undo.h"

class QWidget;

namespace kestrix::gui {

// Runs the undo of the last action on a worker thread behind a progress window: how many files
// of how many are back, and Cancel, which lets the file in hand finish and restores no other (the
// rest stays for the next undo). The window keeps painting while files come back across file
// systems.
actions::TUndoReport RunUndoWithProgress(const QString& journalPath, QWidget* parent);

// The object name of that window, for tests and accessibility tools.
inline constexpr char UndoProgressName[] = "UndoProgress";

} // namespace kestrix::gui
