/*
 * Keeps a file's owner, group, permission bits, access and modification times and extended
 * attributes so they can be put on another file. SaveMetadata reads them from an open descriptor
 * and its stat; ApplyMetadata writes them to the destination, owner first, then attributes,
 * permissions and times; CopyMetadata chains the two. Owner, group and attribute failures become
 * warnings, while fstat, permission or time failures return an errno. EncodeMetadata and
 * DecodeMetadata turn the saved record into one line of space-separated fields and back.
 */
#include "core/platform/copymetadata.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kestrix::platform {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names of src's attributes, or the errno; the list may grow between the two calls.
int AttributeNames(int src, std::vector<char>& names) {
    // Asks for the size, then for the names; if the list grew in between, the second call fails
    // with ERANGE and the loop asks again.
    for (;;) {
        const ssize_t size = ::flistxattr(src, nullptr, 0);
        if (size < 0)
            return errno;
        names.resize(static_cast<std::size_t>(size));
        // A size of 0 means no attributes, so no second call is made into an empty buffer.
        const ssize_t got = size == 0 ? 0 : ::flistxattr(src, names.data(), names.size());
        if (got >= 0) {
            // got can be less than size when attributes were removed meanwhile.
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// The same size-then-read loop for one attribute's value; an empty value stays an empty vector.
int AttributeValue(int src, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(src, name, nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(src, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

} // namespace

TSavedMetadata SaveMetadata(int fd, const struct stat& st, QStringList& warnings) {
    TSavedMetadata saved;
    saved.Uid = st.st_uid;
    saved.Gid = st.st_gid;
    // Keeps the permission, set-id and sticky bits and drops the file-type bits: 0100644 becomes
    // 0644.
    saved.Mode = st.st_mode & 07777;
    saved.ATime = st.st_atim;
    saved.MTime = st.st_mtim;
    std::vector<char> names;
    if (const int error = AttributeNames(fd, names); error != 0) {
        // A file system without extended attributes gives ENOTSUP, which is no warning; either way
        // owner, mode and times are still returned.
        if (error != ENOTSUP)
            warnings << QStringLiteral("extended attributes not kept: %1").arg(SystemText(error));
        return saved;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        // The list holds NUL-terminated names one after another, so "user.a\0user.b\0" yields two
        // names.
        at += std::strlen(name) + 1;
        const int error = AttributeValue(fd, name, value);
        if (error == ENODATA) // removed since it was listed
            continue;
        if (error != 0) {
            warnings << QStringLiteral("extended attribute %1 not kept: %2")
                            .arg(QString::fromLocal8Bit(name), SystemText(error));
            continue;
        }
        saved.Attributes.emplace_back(QByteArray(name),
                                      QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    }
    return saved;
}

int ApplyMetadata(int dst, const TSavedMetadata& saved, QStringList& warnings) {
    struct stat now {};
    if (::fstat(dst, &now) != 0)
        return errno;
    // fchown runs only when owner or group differ, so copying one's own file as its owner changes
    // nothing here.
    if ((now.st_uid != saved.Uid || now.st_gid != saved.Gid) && ::fchown(dst, saved.Uid, saved.Gid) != 0) {
        const int error = errno;
        // Like mv: without the right to give the file away, at least its group where permitted.
        if (now.st_gid == saved.Gid || ::fchown(dst, static_cast<uid_t>(-1), saved.Gid) == 0)
            warnings << QStringLiteral("owner %1 not kept: %2").arg(saved.Uid).arg(SystemText(error));
        else
            warnings << QStringLiteral("owner %1 and group %2 not kept: %3")
                            .arg(saved.Uid)
                            .arg(saved.Gid)
                            .arg(SystemText(error));
    }
    // A failed attribute is reported and the remaining ones are still tried.
    for (const auto& [name, value] : saved.Attributes)
        if (::fsetxattr(dst, name.constData(), value.constData(), static_cast<std::size_t>(value.size()),
                        0) != 0)
            warnings << QStringLiteral("extended attribute %1 not kept: %2")
                            .arg(QString::fromLocal8Bit(name), SystemText(errno));
    if (::fchmod(dst, saved.Mode) != 0)
        return errno;
    // futimens takes the access time first, then the modification time.
    const struct timespec times[2] = {saved.ATime, saved.MTime};
    if (::futimens(dst, times) != 0)
        return errno;
    return 0;
}

int CopyMetadata(int src, const struct stat& srcSt, int dst, QStringList& warnings) {
    return ApplyMetadata(dst, SaveMetadata(src, srcSt, warnings), warnings);
}

namespace {

QByteArray TimeText(const struct timespec& t) {
    // Nanoseconds are written without zero padding: 12 s and 5 ns give "12.5", which ParseTime
    // reads back as 5 ns, not half a second.
    return QByteArray::number(static_cast<qlonglong>(t.tv_sec)) + '.' + QByteArray::number(t.tv_nsec);
}

bool ParseTime(const QByteArray& text, struct timespec& t) {
    const QList<QByteArray> parts = text.split('.');
    bool secOk = false, nsecOk = false;
    if (parts.size() != 2)
        return false;
    t.tv_sec = static_cast<time_t>(parts[0].toLongLong(&secOk));
    t.tv_nsec = parts[1].toLong(&nsecOk);
    // Accepts only one dot with both sides numbers and nanoseconds in 0..999999999.
    return secOk && nsecOk && t.tv_nsec >= 0 && t.tv_nsec < 1000000000;
}

} // namespace

// "u=1000 g=1000 m=644 a=SEC.NSEC t=SEC.NSEC x=<hex name>:<hex value> …"
QByteArray EncodeMetadata(const TSavedMetadata& saved) {
    // The mode goes in octal, 0644 as "m=644"; names and values go in hex, so spaces or colons
    // inside them cannot split the fields.
    QByteArray text = "u=" + QByteArray::number(saved.Uid) + " g=" + QByteArray::number(saved.Gid) +
                      " m=" + QByteArray::number(saved.Mode, 8) + " a=" + TimeText(saved.ATime) +
                      " t=" + TimeText(saved.MTime);
    for (const auto& [name, value] : saved.Attributes)
        text += " x=" + name.toHex() + ':' + value.toHex();
    return text;
}

bool DecodeMetadata(const QByteArray& text, TSavedMetadata& saved) {
    // Starts from an empty record so nothing from an earlier use stays.
    saved = {};
    int seen = 0;
    for (const QByteArray& field : text.split(' ')) {
        // Each field is one letter and '='; an empty field, as from two spaces in a row, rejects
        // the line.
        if (field.size() < 2 || field[1] != '=')
            return false;
        const QByteArray value = field.mid(2);
        bool ok = true;
        switch (field[0]) {
        case 'u':
            saved.Uid = value.toUInt(&ok);
            break;
        case 'g':
            saved.Gid = value.toUInt(&ok);
            break;
        case 'm':
            // Read as octal and cut to the permission bits, as SaveMetadata keeps them.
            saved.Mode = value.toUInt(&ok, 8) & 07777;
            break;
        case 'a':
            ok = ParseTime(value, saved.ATime);
            break;
        case 't':
            ok = ParseTime(value, saved.MTime);
            break;
        case 'x': {
            // colon <= 0 refuses a missing colon and an empty name; an empty value is allowed.
            const qsizetype colon = value.indexOf(':');
            if (colon <= 0)
                return false;
            saved.Attributes.emplace_back(QByteArray::fromHex(value.left(colon)),
                                          QByteArray::fromHex(value.mid(colon + 1)));
            // Attributes are not counted, so any number of them, none included, may follow.
            continue;
        }
        default:
            return false;
        }
        if (!ok)
            return false;
        ++seen;
    }
    // A line from EncodeMetadata has one each of u, g, m, a and t, so fewer than five counted
    // fields rejects the text.
    return seen == 5;
}

} // namespace kestrix::platform
