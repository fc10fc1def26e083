#pragma once

// Target folders that an action makes on its way: each one it makes is journaled (`mkdir`, with
// its inode), so that undo removes it again when it is empty and still that folder.

#include "core/actions/actionjournal.h"

namespace kestrix::actions {

// Opens an absolute folder component by component without following links, making the missing
// ones (mode 0777 minus umask); -1 and errno on failure. Without a journal nothing is recorded.
TUniqueFd MakeFoldersJournaled(const QByteArray& absolute, TActionJournal* journal, const QString& action,
                               int item);

} // namespace kestrix::actions
