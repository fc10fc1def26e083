#include "core/cache/filesystems.h"

#include "core/platform/filenames.h"

#include <dirent.h>
#include <QFile>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unordered_set>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// mountinfo writes space, tab, newline and backslash in a field as octal escapes.
QByteArray Unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(c));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

// Block device number → UUID of the file system on it.
std::unordered_map<std::uint64_t, QString> UuidsByDevice() {
    std::unordered_map<std::uint64_t, QString> uuids;
    const char* const folder = "/dev/disk/by-uuid";
    DIR* dir = ::opendir(folder);
    if (dir == nullptr)
        return uuids; // no udev: identities fall back to device and mount point
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const QByteArray path = QByteArray(folder) + '/' + e->d_name;
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode))
            uuids.emplace(static_cast<std::uint64_t>(st.st_rdev), QString::fromLatin1(e->d_name));
    }
    ::closedir(dir);
    return uuids;
}

} // namespace

bool HasNanosecondChangeTimes(const QString& type) {
    // FAT keeps no change time, NTFS and exFAT through FUSE or network file systems keep what a
    // server or a driver makes of it: only native local file systems are trusted.
    static const QStringList Trusted = {u"ext2"_s,  u"ext3"_s,  u"ext4"_s,  u"xfs"_s,
                                        u"btrfs"_s, u"tmpfs"_s, u"f2fs"_s,  u"bcachefs"_s,
                                        u"zfs"_s,   u"jfs"_s,   u"ramfs"_s, u"nilfs2"_s};
    return Trusted.contains(type);
}

void TFileSystemTable::Load() {
    FLoaded = true;
    QFile file(u"/proc/self/mountinfo"_s);
    if (!file.open(QIODevice::ReadOnly))
        return; // no file system known: the cache is not used
    const std::unordered_map<std::uint64_t, QString> uuids = UuidsByDevice();
    std::unordered_set<std::uint64_t> rootSeen;
    // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
    // A file of /proc tells no size: read to its end rather than asking where that is.
    const QByteArray table = file.readAll();
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        const qsizetype dash = f.indexOf("-");
        if (dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> numbers = f[2].split(':');
        if (numbers.size() != 2)
            continue;
        const std::uint64_t device = makedev(numbers[0].toUInt(), numbers[1].toUInt());
        // A bind mount shows a file system again: the mount of its root names it, else the first.
        const bool wholeFs = f[3] == "/";
        if (FByDevice.contains(device) && (!wholeFs || rootSeen.contains(device)))
            continue;
        if (wholeFs)
            rootSeen.insert(device);
        TFileSystemInfo info;
        info.Type = QString::fromUtf8(f[dash + 1]);
        const QByteArray mount = Unescape(f[4]);
        const QString mountPoint =
            DecodeFileName(std::string_view(mount.constData(), static_cast<std::size_t>(mount.size())));
        const auto uuid = uuids.find(device);
        info.Identity = uuid != uuids.end()
                            ? u"uuid:"_s + uuid->second
                            : u"%1:%2:%3:%4"_s.arg(info.Type, QString::fromLatin1(numbers[0]),
                                                   QString::fromLatin1(numbers[1]), mountPoint);
        FByDevice[device] = info;
    }
}

std::optional<TFileSystemInfo> TFileSystemTable::Find(std::uint64_t device) {
    if (!FLoaded)
        Load();
    const auto it = FByDevice.find(device);
    if (it == FByDevice.end())
        return std::nullopt;
    TFileSystemInfo info = it->second;
    if (!FTypeOverride.isEmpty())
        info.Type = FTypeOverride;
    info.NanosecondTimes = HasNanosecondChangeTimes(info.Type);
    return info;
}

} // namespace kestrix
