#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix {

// A folder path as the program keeps and compares it: ending in "/".
QString WithTrailingSlash(const QString& folder);
QByteArray WithTrailingSlash(const QByteArray& folder);

// The path of `name` in `folder`, with one "/" between them whether the folder ends in one or not.
QString JoinPath(const QString& folder, const QString& name);
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);

} // namespace kestrix
