#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// A folder list as the settings file stores it: the lines, each ended by CR LF, as UTF-8 with a
// byte-order mark, written as two upper-case hexadecimal digits per byte. An empty list is empty.
QString EncodeFolderListValue(const QStringList& folders);

// Reverses EncodeFolderListValue. A byte-order mark decides the encoding (UTF-8 or UTF-16);
// without one the bytes are UTF-8, or Latin-1 when they are no valid UTF-8. Text that is no hex
// gives an empty list; empty lines are dropped.
QStringList DecodeFolderListValue(const QString& value);

} // namespace kestrix
