#include "core/platform/filenames.h"
#include "core/scan/scanlog.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

// "????-??-??.log", each "?" one character.
bool IsDailyLogName(const QString& name) {
    return name.size() == 14 && name[4] == u'-' && name[7] == u'-' && name.endsWith(QStringView(u".log"));
}

// Birth time where the file system records it, else the status-change time.
QDateTime CreationTime(const struct statx& sx) {
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    return QDateTime::fromMSecsSinceEpoch(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

} // namespace

void DeleteOldLogs(const QString& folder, int days, const QDateTime& now) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(EncodeFileName(folder).constData()), ::closedir);
    if (!dir)
        return;
    const QDateTime limit = now.addDays(-days);
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsDailyLogName(QFile::decodeName(entry->d_name)))
            continue;
        struct statx sx {};
        if (::statx(dirFd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME | STATX_CTIME, &sx) !=
            0)
            continue;
        // Only plain files: a link or folder that happens to carry a log's name is not ours.
        if (!S_ISREG(sx.stx_mode) || CreationTime(sx) >= limit)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0); // files that cannot be deleted are left silently
    }
}

} // namespace kestrix
