#pragma once

// A kept copy of a group, held open from its check to the moment of the act: a descriptor of the
// file and of the folder it was checked through. A descriptor alone would still read a file that
// another program (or a second action) has since deleted; the name is asked again at the end.

#include "core/actions/actionitem.h"
#include "core/platform/uniquefd.h"

#include <sys/stat.h>

namespace kestrix::actions {

class THeldCopy {
public:
    // Opens the copy through its folder as the walk saw it (FolderDev/FolderIno when known);
    // false when it is gone, another file or changed since the search.
    bool Open(const TKeptCopy& kept);
    int Fd() const { return FFd.get(); }
    const struct stat& Seen() const { return FSeen; }
    // Right before the final step: still linked, its name in its folder still this inode, and
    // unchanged since it was opened. `linkedSince`: the action gave it a name of its own since,
    // which changed its change time; size and modification time still count.
    bool StillThere(bool linkedSince = false) const;

private:
    TUniqueFd FDir;
    TUniqueFd FFd;
    QByteArray FName;
    struct stat FSeen {};
};

} // namespace kestrix::actions
