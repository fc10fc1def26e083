/*
 * Formats sizes, durations and counts for display with the user's locale. A size takes the largest
 * binary unit it reaches, with three decimals for GB, two for MB and none for KB.
 */
#include "core/base/sizetext.h"

#include <cmath>
#include <QLocale>

namespace kestrix {

namespace {

QString Fixed(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Rounds halves away from zero here: 1536 bytes is 1.5 KB and shows as "2 KB".
    if (decimals == 0)
        value = std::round(value);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString SizeToText(std::int64_t bytes) {
    constexpr std::int64_t GB = 1073741824, MB = 1048576, KB = 1024;
    const double value = static_cast<double>(bytes);
    if (bytes >= GB)
        return Fixed(value / GB, 3) + u" GB";
    if (bytes >= MB)
        return Fixed(value / MB, 2) + u" MB";
    if (bytes >= KB)
        return Fixed(value / KB, 0) + u" KB";
    return QString::number(bytes) + u" B";
}

// Fractional seconds are cut off, and "%2lld" pads with spaces, not zeros: 3725.9 seconds gives
// "1: 2: 5".
QString DurationToText(double seconds) {
    const auto total = static_cast<std::int64_t>(seconds);
    const auto h = total / 3600;
    const auto m = total % 3600 / 60;
    const auto s = total % 60;
    if (h > 0)
        return QString::asprintf("%lld:%2lld:%2lld", static_cast<long long>(h), static_cast<long long>(m),
                                 static_cast<long long>(s));
    return QString::asprintf("%lld:%2lld", static_cast<long long>(m), static_cast<long long>(s));
}

QString CountToText(std::int64_t count) {
    return QLocale().toString(static_cast<qlonglong>(count));
}

} // namespace kestrix
