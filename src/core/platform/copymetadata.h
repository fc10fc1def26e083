#pragma once

// What mv keeps of a file it copies to another file system: owner and group (where permitted),
// extended attributes (ACLs are system.posix_acl_* attributes), permissions and times.

#include <QStringList>
#include <sys/stat.h>

namespace kestrix::platform {

// Gives dst (a new file being written) the metadata of src. Order as mv: owner first (a change of
// owner clears set-id bits and capabilities), then attributes, then permissions, times last.
// Returns 0 or the errno of the permissions or times (a copy without them is not kept); an owner,
// group or attribute that could not be kept is described in `warnings`.
int CopyMetadata(int src, const struct stat& srcSt, int dst, QStringList& warnings);

} // namespace kestrix::platform
