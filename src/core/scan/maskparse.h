#pragma once

#include "core/scan/filerecords.h"

#include <QString>

namespace kestrix {

// Cuts an include text at ",", ";" and "|" and trims each piece; empty pieces stay as empty masks.
TStringArr ParseIncludeMasks(const QString& text);
// The same without trimming; a blank text gives no mask at all.
TStringArr ParseExcludeMasks(const QString& text);

} // namespace kestrix
