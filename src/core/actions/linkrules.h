#pragma once

// What a replacement by a link or a clone may do, shared by the plan and the act: a hard link
// makes the name show the kept copy's owner, mode and times, so a file whose metadata differs (or
// that has other names already) is linked only when the user forces it; a clone changes nothing
// a reader sees, but only a file system that shares extents can do it.

#include "core/actions/actionitem.h"

#include <map>
#include <QStringList>
#include <sys/stat.h>

namespace kestrix::actions {

// What of `file` a link to `kept` would change: "owner", "group", "mode", "modification time",
// "N links"; empty when nothing.
QStringList LinkDifferences(const struct stat& file, const struct stat& kept);
// "metadata differs from the kept copy (owner, mode)".
QString LinkDifferencesText(const QStringList& differences);
// Whether the errno of a refused clone says the file systems cannot share extents at all.
bool CannotShare(int error);
// The reason of a file system that cannot share extents (the errno of its refusal).
QString CannotCloneText(int error);
QString OtherFileSystemText();
QString AlreadySharedText();

// Whether an item of a clone or link action can be done, as far as can be told without acting.
struct TShareCheck {
    bool Can = false;
    QString Reason; // why not
};

// Asks each file system once whether it shares extents (a request of no length between a file
// and its kept copy); the answer is kept for the device.
class TShareProbe {
public:
    explicit TShareProbe(bool forceMetadata) : FForceMetadata(forceMetadata) {}
    TShareCheck Check(const TActionItem& item);

private:
    bool FForceMetadata;
    std::map<dev_t, int> FCloneByDevice; // 0 or the errno of the probe
};

} // namespace kestrix::actions
