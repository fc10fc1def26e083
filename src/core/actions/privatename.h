#pragma once

// The private-name step. Before the last step on a checked file, the file is renamed to a name of
// the action's own in its folder (never replacing), and the entry under that name is checked to
// be the inode that was verified. A file saved over the old name from then on (write a temporary
// file, rename it over the name) is a new file the action never sees; a file that was replaced or
// changed before the rename goes back to its name and the item fails.

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace kestrix::actions {

// ".kestrix-<action>-<item>.hide": short whatever the file's own name, so a name of any length
// can take it.
QByteArray PrivateName(const QString& actionId, int item);

class TPrivateName {
public:
    TPrivateName(int dir, QByteArray name, QByteArray hidden);

    // Renames the file to its private name, unless its name no longer holds the inode `verified`
    // was taken of, unchanged (the rename itself changes the ctime, so that is compared here,
    // before). 0, ErrChangedSinceSearch, or the errno (nothing was renamed).
    int Take(const struct stat& verified);
    // Whether the entry under the private name is the verified inode with its size and
    // modification time.
    bool HoldsVerified(const struct stat& verified) const;
    // Unlinks the private name while it holds the verified inode unchanged (HoldsVerified, in
    // the same look-up): 0, ErrChangedSinceSearch, or the errno.
    int RemoveVerified(const struct stat& verified);
    // Back to its own name, never replacing: 0 or the errno (EEXIST: a new file holds the name
    // now; the file stays under its private name).
    int PutBack();

    bool Taken() const { return FTaken; }
    const QByteArray& Hidden() const { return FHidden; }

private:
    int FDir;
    QByteArray FName;
    QByteArray FHidden;
    bool FTaken = false;
};

} // namespace kestrix::actions
