/*
 * Joins folder paths and gives them a trailing slash by string alone, for both QString and
 * raw-byte paths, without touching the file system.
 */
#include "core/platform/folderpaths.h"

namespace kestrix {

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QByteArray WithTrailingSlash(const QByteArray& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

QString JoinPath(const QString& folder, const QString& name) {
    return WithTrailingSlash(folder) + name;
}

// Example: "/" and "etc" give "/etc"; "/usr" and "bin" give "/usr/bin".
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name) {
    return WithTrailingSlash(folder) + name;
}

} // namespace kestrix
