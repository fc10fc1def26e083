#pragma once

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace kestrix {

// What the program's own properties window shows of a file, read without following a link.
struct TFileProperties {
    QString Name;
    QString Folder; // with a trailing "/"
    std::int64_t Size = 0;
    QDateTime Modified;
    std::uint32_t Mode = 0; // type and permission bits of st_mode
    QString Owner;          // user name, or the number when it has no name
    QString Group;
    std::uint64_t Inode = 0;
    std::uint64_t LinkCount = 0;
};

// The properties of the file at `path`, or the system's error text.
struct TFilePropertiesResult {
    std::optional<TFileProperties> Properties;
    QString Error;
};
TFilePropertiesResult ReadFileProperties(const QString& path);

// "-rw-r--r--" and the octal form "0644" of a mode.
QString PermissionsText(std::uint32_t mode);
QString OctalPermissions(std::uint32_t mode);

// A file:// URL holding the exact bytes of the name (see DecodeFileName), percent-encoded.
QUrl LocalFileUrl(const QString& path);

} // namespace kestrix
