#pragma once

#include <QString>

namespace kestrix {

// Removes what an earlier run left in the temporary folder `tempDir`: the private folders of a
// downloaded or partly downloaded installer ("kestrix-update-XXXXXX") and of a viewed error log
// ("kestrix-report-XXXXXX") that belong to this user and were last changed more than
// `minAgeSeconds` ago (a package installer may still be reading a fresh one). Only such a folder
// itself (never a link) and the regular files in it are removed. Returns how many folders went.
int RemoveStaleTemporaryFolders(const QString& tempDir, long minAgeSeconds = 600);

} // namespace kestrix
