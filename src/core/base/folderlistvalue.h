#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// A folder list as the settings file stores it: the lines, each ended by CR LF, as UTF-8 with a
// byte-order mark, written as two upper-case hexadecimal digits per byte. An empty list is empty.
// Names are their own bytes (see DecodeFileName), so a name that is no UTF-8 round-trips; when a
// name holds CR or LF, every name is ended by NUL instead, which no name can hold.
QString EncodeFolderListValue(const QStringList& folders);

// Reverses EncodeFolderListValue. A byte-order mark decides the encoding (UTF-8 or UTF-16);
// without one the bytes are UTF-8, or Latin-1 when they are no valid UTF-8. LF, CR LF and CR end
// a line. Text that is no hex gives an empty list; empty lines are dropped.
QStringList DecodeFolderListValue(const QString& value);

} // namespace kestrix
