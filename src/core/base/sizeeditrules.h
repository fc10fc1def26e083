#pragma once

#include <optional>
#include <QChar>
#include <QString>

namespace kestrix {

// What a character typed into a size edit becomes: "," and "." turn into the decimal separator,
// digits stay, a second separator and every other character are refused (nothing).
std::optional<QChar> SizeEditChar(QChar typed, const QString& currentText, QChar decimalSeparator);

} // namespace kestrix
