/*
 * Collects the folders and mounts the walk treats specially and answers questions about a folder
 * against them. Detect fills fixed system folders plus every root entry matching lib*, the temp
 * and trash folders from environment variables or their fallbacks under home, and the mount table
 * from /proc/self/mountinfo. From those mounts it records the devices of pseudo file systems. The
 * path checks are plain prefix tests on folders that end in "/". A folder passed without its slash
 * does not match its own entry: "/tmp" does not start with "/tmp/".
 */
#include "core/platform/specialfolders.h"

#include "core/platform/filenames.h"
#include "core/platform/folderpaths.h"

#include <linux/magic.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Empty prefixes are skipped because every string starts with one and would match everything.
bool BeginsWithAny(const QString& folder, const QStringList& prefixes) {
    for (const QString& p : prefixes)
        if (!p.isEmpty() && folder.startsWith(p))
            return true;
    return false;
}

// An unset or empty variable falls back; either way the result ends with "/" so it can serve as a
// prefix.
QString EnvFolder(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    return WithTrailingSlash(value.isEmpty() ? fallback : DecodeFileName(value.toStdString()));
}

// Compared with the type field of parsed mount lines; IsPseudoFsMagic checks the statfs type of an
// open folder instead.
bool IsPseudoFsType(const QString& type) {
    static const QStringList types{u"proc"_s,       u"sysfs"_s,    u"devtmpfs"_s,   u"devpts"_s,
                                   u"cgroup"_s,     u"cgroup2"_s,  u"tracefs"_s,    u"debugfs"_s,
                                   u"securityfs"_s, u"pstore"_s,   u"bpf"_s,        u"configfs"_s,
                                   u"fusectl"_s,    u"mqueue"_s,   u"hugetlbfs"_s,  u"binfmt_misc"_s,
                                   u"autofs"_s,     u"efivarfs"_s, u"rpc_pipefs"_s, u"nsfs"_s};
    return types.contains(type);
}

bool IsPseudoFsMagic(unsigned long type) {
    // Compared with f_type from fstatfs on the open folder, so a pseudo file system is recognised
    // wherever it is mounted.
    static constexpr unsigned long magics[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        TRACEFS_MAGIC,    DEBUGFS_MAGIC,  SECURITYFS_MAGIC,   PSTOREFS_MAGIC,     BPF_FS_MAGIC,
        0x62656570, // configfs
        0x65735543, // fusectl
        0x19800202, // mqueue
        HUGETLBFS_MAGIC,  BINFMTFS_MAGIC, AUTOFS_SUPER_MAGIC, EFIVARFS_MAGIC,     NSFS_MAGIC,
        0x67596969, // rpc_pipefs
    };
    for (const unsigned long m : magics)
        if (m == type)
            return true;
    return false;
}

// tmpfs mounted on /run, /dev/shm or below them, and the devtmpfs of /dev.
bool IsPseudoTmpfs(const TMountPoint& m) {
    if (m.FsType == u"devtmpfs")
        return true;
    // Only tmpfs mounted under /run/ or /dev/ counts, so a tmpfs such as /tmp stays walkable.
    // Mount paths end in "/", so /run itself ("/run/") matches while "/runner/" does not.
    return m.FsType == u"tmpfs" && (m.Path.startsWith(u"/run/"_s) || m.Path.startsWith(u"/dev/"_s));
}

// Mount info escapes blanks and backslashes as \040, \134 …
QByteArray Unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The three characters after the backslash must exist and parse as octal. Example:
        // "a\040b" reads "040" at i = 1, which is 32, a space, and moves i to 4. A backslash with
        // no valid octal after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

// Field 2 of a line is major:minor and field 4 is the mount point. The file-system type follows
// the lone "-" because the optional fields before it vary in number. Short lines, and lines
// without a type after "-", are skipped; this includes the empty piece after the final newline.
std::vector<TMountPoint> ParseMountInfo(const QByteArray& mountinfo) {
    std::vector<TMountPoint> mounts;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype sep = fields.indexOf("-");
        if (fields.size() < 5 || sep < 0 || sep + 1 >= fields.size())
            continue;
        const QList<QByteArray> majorMinor = fields[2].split(':');
        // A major:minor without exactly two parts gives Dev 0.
        const std::uint64_t dev =
            majorMinor.size() == 2 ? makedev(majorMinor[0].toUInt(), majorMinor[1].toUInt()) : 0;
        mounts.push_back({WithTrailingSlash(DecodeFileName(Unescape(fields[4]).toStdString())),
                          QString::fromUtf8(fields[sep + 1]), dev});
    }
    return mounts;
}

TSpecialFolders TSpecialFolders::Detect() {
    TSpecialFolders f;
    f.SystemFolders = {u"/usr/"_s,  u"/bin/"_s, u"/sbin/"_s, u"/etc/"_s,
                       u"/boot/"_s, u"/opt/"_s, u"/snap/"_s, u"/var/lib/"_s};
    // Every root entry whose name matches lib* becomes a system folder with both slashes added.
    for (const QString& entry : QDir(u"/"_s).entryList({u"lib*"_s}, QDir::Dirs | QDir::NoDotAndDotDot))
        f.SystemFolders << u'/' + entry + u'/';
    const QString home = QDir::homePath();
    // With TMPDIR unset its entry is "/tmp/", the same as the next one, which removeDuplicates
    // drops.
    f.TempFolders = {EnvFolder("TMPDIR", u"/tmp"_s), u"/tmp/"_s, u"/var/tmp/"_s,
                     EnvFolder("XDG_CACHE_HOME", home + u"/.cache"_s)};
    f.TempFolders.removeDuplicates();
    // The data folder already ends in "/", so this gives "<home>/.local/share/Trash/" when
    // XDG_DATA_HOME is unset.
    f.TrashFolders = {EnvFolder("XDG_DATA_HOME", home + u"/.local/share"_s) + u"Trash/"_s};
    QFile info(u"/proc/self/mountinfo"_s);
    // When mountinfo cannot be read, Mounts stays empty. MountOf then answers "/", and the pseudo
    // check falls back to statfs alone.
    if (info.open(QIODevice::ReadOnly))
        f.Mounts = ParseMountInfo(info.readAll());
    // The root mount is left out, so its device is never recorded here, whatever its type.
    for (const TMountPoint& m : f.Mounts)
        if (m.Path != u"/" && (IsPseudoFsType(m.FsType) || IsPseudoTmpfs(m)))
            f.PseudoDevices.push_back(m.Dev);
    f.TrashUid = QString::number(::getuid());
    return f;
}

bool TSpecialFolders::IsSystemFolder(const QString& folder) const {
    return BeginsWithAny(folder, SystemFolders);
}

bool TSpecialFolders::IsTempFolder(const QString& folder) const {
    return BeginsWithAny(folder, TempFolders);
}

// First the devices recorded from mounts are checked, then the file-system type of the open
// folder. A failing fstatfs counts as not pseudo.
bool TSpecialFolders::IsPseudoFileSystem(int folderFd, std::uint64_t dev) const {
    for (const std::uint64_t pseudo : PseudoDevices)
        if (pseudo == dev)
            return true;
    struct statfs fs {};
    return ::fstatfs(folderFd, &fs) == 0 && IsPseudoFsMagic(static_cast<unsigned long>(fs.f_type));
}

// The longest mount path that prefixes the folder wins: with "/" and "/home/", the folder
// "/home/u/x/" gives "/home/". The trailing slashes keep "/homework/" from matching "/home/".
QString TSpecialFolders::MountOf(const QString& folder) const {
    QString best = u"/"_s;
    for (const TMountPoint& m : Mounts)
        if (folder.startsWith(m.Path) && m.Path.size() > best.size())
            best = m.Path;
    return best;
}

// Besides the user's own trash, it checks the trash folders at the top of the folder's mount: the
// shared ".Trash/" and the user's ".Trash-<uid>/". Example: mount "/mnt/d/" and uid 1000 give
// "/mnt/d/.Trash-1000/" and everything below it.
bool TSpecialFolders::IsRecycleBin(const QString& folder) const {
    if (BeginsWithAny(folder, TrashFolders))
        return true;
    const QString mount = MountOf(folder);
    return folder.startsWith(mount + u".Trash/"_s) ||
           folder.startsWith(mount + u".Trash-"_s + TrashUid + u'/');
}

} // namespace kestrix
