#pragma once

#include "cli/output.h"

#include <QStringList>

namespace kestrix::cli {

// kestrix-cli undo [--list] [--journal FILE]: undoes the last action of the journal (or lists
// the actions); exits non-zero when an item could not be brought back.
int RunUndoCommand(const QStringList& args, TOutput& out);
QString UndoHelpText();

} // namespace kestrix::cli
