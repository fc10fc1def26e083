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
    for (;;) {
        const ssize_t size = ::flistxattr(src, nullptr, 0);
        if (size < 0)
            return errno;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(src, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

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

void CopyAttributes(int src, int dst, QStringList& warnings) {
    std::vector<char> names;
    if (const int error = AttributeNames(src, names); error != 0) {
        if (error != ENOTSUP)
            warnings << QStringLiteral("extended attributes not kept: %1").arg(SystemText(error));
        return;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        int error = AttributeValue(src, name, value);
        if (error == ENODATA) // removed since it was listed
            continue;
        if (error == 0 && ::fsetxattr(dst, name, value.data(), value.size(), 0) != 0)
            error = errno;
        if (error != 0)
            warnings << QStringLiteral("extended attribute %1 not kept: %2")
                            .arg(QString::fromLocal8Bit(name), SystemText(error));
    }
}

} // namespace

int CopyMetadata(int src, const struct stat& srcSt, int dst, QStringList& warnings) {
    struct stat now {};
    if (::fstat(dst, &now) != 0)
        return errno;
    if ((now.st_uid != srcSt.st_uid || now.st_gid != srcSt.st_gid) &&
        ::fchown(dst, srcSt.st_uid, srcSt.st_gid) != 0) {
        const int error = errno;
        // Like mv: without the right to give the file away, at least its group where permitted.
        if (now.st_gid == srcSt.st_gid || ::fchown(dst, static_cast<uid_t>(-1), srcSt.st_gid) == 0)
            warnings << QStringLiteral("owner %1 not kept: %2").arg(srcSt.st_uid).arg(SystemText(error));
        else
            warnings << QStringLiteral("owner %1 and group %2 not kept: %3")
                            .arg(srcSt.st_uid)
                            .arg(srcSt.st_gid)
                            .arg(SystemText(error));
    }
    CopyAttributes(src, dst, warnings);
    if (::fchmod(dst, srcSt.st_mode & 07777) != 0)
        return errno;
    const struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
    if (::futimens(dst, times) != 0)
        return errno;
    return 0;
}

} // namespace kestrix::platform
