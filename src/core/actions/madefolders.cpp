/*
 * Opens an absolute folder path one component at a time from the root with O_NOFOLLOW, making the
 * missing components and journaling each folder it made with its device and inode.
 */
#include "core/actions/madefolders.h"

#include <cerrno>
#include <fcntl.h>
#include <QList>
#include <sys/stat.h>

namespace kestrix::actions {

TUniqueFd MakeFoldersJournaled(const QByteArray& absolute, TActionJournal* journal, const QString& action,
                               int item) {
    constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return TUniqueFd();
    }
    TUniqueFd dir(::open("/", DirFlags));
    QByteArray path;
    // Empty parts and "." are skipped, so "//a/./b" opens "a" then "b"; ".." is refused with
    // EINVAL.
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A failed open of the root or of an earlier component leaves dir invalid; it is returned
        // with that errno.
        if (!dir.valid())
            return dir;
        if (part == "..") {
            errno = EINVAL;
            return TUniqueFd();
        }
        path += '/' + part;
        int fd = ::openat(dir.get(), part.constData(), DirFlags);
        if (fd < 0 && errno == ENOENT) {
            const bool made = ::mkdirat(dir.get(), part.constData(), 0777) == 0;
            // EEXIST means another process made it meanwhile; it is opened but not journaled,
            // since this call did not make it.
            if (!made && errno != EEXIST)
                return TUniqueFd();
            fd = ::openat(dir.get(), part.constData(), DirFlags);
            struct stat st {};
            if (made && fd >= 0 && journal && ::fstat(fd, &st) == 0) {
                TJournalEntry entry;
                entry.Action = action;
                entry.Item = item;
                entry.Event = QStringLiteral("mkdir");
                entry.Dest = path;
                entry.CreatedDev = st.st_dev;
                entry.CreatedIno = st.st_ino;
                // A folder that was made but cannot be journaled fails the call with EIO, so the
                // action does not go on into a folder undo would not know of.
                if (!journal->Append(entry)) {
                    ::close(fd);
                    errno = EIO;
                    return TUniqueFd();
                }
            }
        }
        dir.reset(fd);
    }
    return dir;
}

} // namespace kestrix::actions
