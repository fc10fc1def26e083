#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace kestrix {

// Linux file names are bytes. Valid UTF-8 decodes as usual; every byte that is not part of a
// valid sequence becomes U+DC80..U+DCFF, so EncodeFileName gives back the exact bytes and a
// file with a broken name can still be opened, moved or deleted.
QString DecodeFileName(std::string_view bytes);
QByteArray EncodeFileName(const QString& name);

} // namespace kestrix
