#pragma once

// What mv keeps of a file it copies to another file system: owner and group (where permitted),
// extended attributes (ACLs are system.posix_acl_* attributes), permissions and times.

#include <QByteArray>
#include <QStringList>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kestrix::platform {

// Gives dst (a new file being written) the metadata of src. Order as mv: owner first (a change of
// owner clears set-id bits and capabilities), then attributes, then permissions, times last.
// Returns 0 or the errno of the permissions or times (a copy without them is not kept); an owner,
// group or attribute that could not be kept is described in `warnings`.
int CopyMetadata(int src, const struct stat& srcSt, int dst, QStringList& warnings);

// A file's metadata as CopyMetadata keeps it, held to be given back later (to a new copy of a
// file whose name was given to another file's data).
struct TSavedMetadata {
    uid_t Uid = 0;
    gid_t Gid = 0;
    mode_t Mode = 0; // permission bits only
    struct timespec ATime {};
    struct timespec MTime {};
    std::vector<std::pair<QByteArray, QByteArray>> Attributes; // name, value
};

// An attribute that could not be read is described in `warnings`.
TSavedMetadata SaveMetadata(int fd, const struct stat& st, QStringList& warnings);
// As CopyMetadata, from what was saved.
int ApplyMetadata(int dst, const TSavedMetadata& saved, QStringList& warnings);
// One line of text (the journal keeps it) and back; false when the text is not of this form.
QByteArray EncodeMetadata(const TSavedMetadata& saved);
bool DecodeMetadata(const QByteArray& text, TSavedMetadata& saved);

} // namespace kestrix::platform
