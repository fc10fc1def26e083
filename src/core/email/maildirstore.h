#pragma once

#include "core/email/mailstore.h"

#include <QStringList>
#include <vector>

namespace kestrix::email {

struct TMaildirRoot {
    QString Name; // the top folder's name in folder paths
    QString Path; // absolute path of the Maildir
};

// Local Maildir folders: Maildir++ (".Folder.Sub" beside cur/new/tmp) or nested folders ("fs").
// Reading never changes a file: nothing is renamed, flagged or moved from new/ to cur/.
// A folder's EntryID is its folder below the root ("" for the root), its StoreID the root's path;
// a message's EntryID is its folder's EntryID, "/" and its unique name without the ":2," flags.
// Delete moves into the root's Trash (created when missing); Move renames into the target's cur/.
// Neither ever replaces a file.
std::unique_ptr<TMailStore> OpenMaildirStore(const std::vector<TMaildirRoot>& roots);

// ~/Maildir, named "Maildir".
TMaildirRoot DefaultMaildirRoot();

} // namespace kestrix::email
