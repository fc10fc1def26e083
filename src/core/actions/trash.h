#pragma once

// The freedesktop.org trash: the home trash for files on the home trash's file system,
// $topdir/.Trash/$uid (only when .Trash is a sticky folder, not a link) or $topdir/.Trash-$uid on
// other mounts. The .trashinfo file is made first (O_EXCL), then the file is renamed into files/.
// A file is never copied across file systems to reach a trash.

#include <functional>
#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrix::actions {

struct TTrashEnv {
    QByteArray HomeTrash; // $XDG_DATA_HOME/Trash
    uid_t Uid = 0;
};
TTrashEnv DefaultTrashEnv();

struct TTrashed {
    QByteArray InfoPath;  // .../info/NAME.trashinfo
    QByteArray FilesPath; // .../files/NAME
};

struct TTrashResult {
    int Error = 0; // errno; 0 on success
    QString Reason;
    TTrashed Place;
};

// Percent-encoding of a path for the Path key (everything but unreserved characters and "/").
QByteArray EncodeTrashPath(const QByteArray& path);
QByteArray DecodeTrashPath(const QByteArray& encoded);

// Trashes the file `name` of the open folder `dir`, whose absolute path is `folder`; `st` is the
// file as just checked. The file may sit under another name in `dir` right now (`entry`, a private
// name it was given before the last step; empty: `name`); the trash records `name`.
// `beforeRename` runs once the .trashinfo exists and before the file moves (the journal records
// the place there).
TTrashResult MoveToTrash(int dir, const QByteArray& folder, const QByteArray& name, const struct stat& st,
                         const TTrashEnv& env, const std::function<void(const TTrashed&)>& beforeRename,
                         const QByteArray& entry = {});

// Reads the Path key of a .trashinfo file (absolute, resolved against the trash's top folder).
QByteArray TrashInfoOriginalPath(const QByteArray& infoPath);

} // namespace kestrix::actions
