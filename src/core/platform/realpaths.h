#pragma once

// Folders the user names may lie behind symbolic links (/home a link to /var/home, a linked
// Documents folder). They are resolved to their real paths once, when a search or an action
// starts; from there on everything is reached without following a link.

#include <QString>
#include <QStringList>

namespace kestrix::platform {

// The absolute path with every link resolved; a tail that does not exist yet is appended as
// written. The path as written when even "/" cannot be resolved.
QString RealPathOf(const QString& absolute);

// The search folders (and the excluded, or in master select mode the search-range folders) with
// the folders above each one resolved; the folder's own name is left to the walk, which never
// follows a link there. A second path to a folder already named stays as written, so that the
// walk names it as the same folder. sharedNames: both lists are searched (master select mode).
void ResolveSearchRoots(QStringList& roots, QStringList& excluded, bool sharedNames);

} // namespace kestrix::platform
