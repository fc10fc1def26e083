#pragma once

// The freedesktop.org trash: the home trash for files on the home trash's mount,
// $topdir/.Trash/$uid (only when .Trash is a sticky folder, not a link) or $topdir/.Trash-$uid on
// other mounts (a bind mount of the home's file system included: a rename cannot cross it). The
// .trashinfo file is made first (O_EXCL) and written to disk with its folder, then the file is
// renamed into files/, whose folder is written to disk before the item is reported. A name too long to take
// ".trashinfo" is trashed under a shortened name; the full path stays in the .trashinfo. A file is never
// copied across file systems to reach a trash.

#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace kestrix::actions {

struct TTrashEnv {
    QByteArray HomeTrash; // $XDG_DATA_HOME/Trash, its folders resolved to real paths
    uid_t Uid = 0;
};
// The home trash of this user, resolved once to its real path (the data folder may be a link).
TTrashEnv DefaultTrashEnv();
// `dataFolder`/Trash with the existing part of the path resolved to its real path.
QByteArray RealHomeTrash(const QByteArray& dataFolder);

struct TTrashed {
    QByteArray InfoPath;  // .../info/NAME.trashinfo
    QByteArray FilesPath; // .../files/NAME
};

struct TTrashResult {
    int Error = 0; // errno; 0 on success
    QString Reason;
    TTrashed Place;
};

// The home trash's files/ folder (with its info/ beside it), made private to the user where it is
// missing, so that there is a trash to show before anything was ever trashed. Empty, with the
// system's reason in `error`, when it cannot be made.
QString MakeHomeTrashFiles(const TTrashEnv& env, QString& error);

// Percent-encoding of a path for the Path key (everything but unreserved characters and "/").
QByteArray EncodeTrashPath(const QByteArray& path);
QByteArray DecodeTrashPath(const QByteArray& encoded);

// The trashes of one batch: each mount's trash is found, made and opened once and kept while its
// folders are still there (a trash emptied by removing its folders is found again). A files/
// folder that took a file is written to disk by Sync, which a batch step ends with before its
// items are reported; the .trashinfo file and its folder are on disk before every file moves.
class TTrashBin {
public:
    explicit TTrashBin(TTrashEnv env);
    ~TTrashBin();
    TTrashBin(TTrashBin&&) noexcept;
    TTrashBin& operator=(TTrashBin&&) noexcept;

    // Trashes the file `name` of the open folder `dir`, whose absolute path is `folder`; `st` is
    // the file as just checked. The file may sit under another name in `dir` right now (`entry`,
    // a private name it was given before the last step; empty: `name`); the trash records `name`.
    // `beforeRename` runs once the .trashinfo exists and before the file moves (the journal
    // records the place there).
    TTrashResult Put(int dir, const QByteArray& folder, const QByteArray& name, const struct stat& st,
                     const std::function<void(const TTrashed&)>& beforeRename, const QByteArray& entry = {});
    // Writes every files/ folder that took a file since the last call to disk: 0 or the first
    // errno (each folder is tried).
    int Sync();

private:
    struct TPlace;
    TPlace* PlaceFor(int dir, const QByteArray& folder, const struct stat& st, TTrashResult& failure);

    TTrashEnv FEnv;
    std::vector<std::unique_ptr<TPlace>> FPlaces;
};

// Reads the Path key of a .trashinfo file (absolute, resolved against the trash's top folder).
QByteArray TrashInfoOriginalPath(const QByteArray& infoPath);
// The same; false when there is no such file, an empty `path` when it names none (a kill before
// it was written).
bool ReadTrashInfoPath(const QByteArray& infoPath, QByteArray& path);

// The name a file takes in the trash: its own, or shortened (at a character boundary, keeping the
// extension) so that name and ".trashinfo" fit in a file name.
QByteArray TrashName(const QByteArray& name, int n);

} // namespace kestrix::actions
