/*
 * Gathers what a properties view shows for one path through lstat, so a link is described itself
 * rather than its target. User and group ids become names through the reentrant getpwuid_r and
 * getgrgid_r, falling back to the number. Mode bits are formatted as ls-style text and as octal.
 */
#include "core/platform/fileproperties.h"

#include "core/platform/filenames.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

template <class Entry, class Lookup> QString NameOf(unsigned id, Lookup lookup, char* Entry::*field) {
    std::vector<char> buffer(16384);
    Entry entry{};
    Entry* found = nullptr;
    // A lookup that finds no entry returns 0 with found left null; that case and any error both
    // give the number as text.
    if (lookup(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return DecodeFileName(found->*field);
    return QString::number(id);
}

} // namespace

TFilePropertiesResult ReadFileProperties(const QString& path) {
    struct stat st {};
    if (::lstat(EncodeFileName(path).constData(), &st) != 0)
        return {std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    TFileProperties p;
    // With no "/" the index is -1, so Name is the whole path and Folder is empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    p.Name = path.mid(slash + 1);
    p.Folder = path.left(slash + 1);
    p.Size = st.st_size;
    // The part of the time below a millisecond is dropped.
    p.Modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
    p.Mode = st.st_mode;
    p.Owner = NameOf<passwd>(st.st_uid, ::getpwuid_r, &passwd::pw_name);
    p.Group = NameOf<group>(st.st_gid, ::getgrgid_r, &group::gr_name);
    p.Inode = st.st_ino;
    p.LinkCount = st.st_nlink;
    return {p, {}};
}

QString PermissionsText(std::uint32_t mode) {
    QString text;
    switch (mode & S_IFMT) {
    case S_IFDIR:
        text += u'd';
        break;
    case S_IFLNK:
        text += u'l';
        break;
    case S_IFREG:
        text += u'-';
        break;
    default:
        text += u'?';
    }
    const char letters[] = "rwxrwxrwx";
    // Bit 0 tests 0400 (owner read) and bit 8 tests 01 (others execute), matching the letter
    // order.
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400u >> bit)) != 0 ? QChar::fromLatin1(letters[bit]) : u'-';
    // Example: mode 0104755 gives "-rwsr-xr-x"; without the owner's execute bit the letter would
    // be "S".
    if ((mode & S_ISUID) != 0)
        text[3] = (mode & S_IXUSR) != 0 ? u's' : u'S';
    if ((mode & S_ISGID) != 0)
        text[6] = (mode & S_IXGRP) != 0 ? u's' : u'S';
    if ((mode & S_ISVTX) != 0)
        text[9] = (mode & S_IXOTH) != 0 ? u't' : u'T';
    return text;
}

QString OctalPermissions(std::uint32_t mode) {
    // Example: 04755 gives "4755", and 0644 gives "0644".
    return u"%1"_s.arg(static_cast<uint>(mode & 07777u), 4, 8, QChar(u'0'));
}

QUrl LocalFileUrl(const QString& path) {
    // Every byte other than unreserved characters and "/" is percent-encoded, so the raw bytes
    // from EncodeFileName reach the URL unchanged and StrictMode accepts it.
    return QUrl::fromEncoded("file://" + EncodeFileName(path).toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace kestrix
