#pragma once

#include <cstdint>
#include <QString>

namespace kestrix {

QString SizeToText(std::int64_t bytes);
QString DurationToText(double seconds);
// A count in the pattern "#,##0" with the user's thousands separator.
QString CountToText(std::int64_t count);

} // namespace kestrix
