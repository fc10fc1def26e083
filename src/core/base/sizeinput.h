#pragma once

#include <cstdint>
#include <QString>
#include <QStringView>

namespace kestrix {

// A size limit of 10^18 bytes or more is refused: no file is that large, and the window's number
// field and the command line refuse alike.
inline constexpr std::uint64_t TooBigSize = 1'000'000'000'000'000'000ULL;

// A size as the user wrote it, exact to the byte.
struct TSizeArgument {
    enum class Kind { Bytes, NotASize, TooBig };
    Kind Result = Kind::NotASize;
    std::uint64_t Bytes = 0;
};

// Digits with an optional "." and decimals, in units of 2^unitShift bytes (10 for KB, 20, 30),
// rounded to the nearest byte without floating point.
TSizeArgument SizeOfNumber(QStringView number, int unitShift);

// "1.5KB", "10 MB", "300" (bytes): "." is the decimal mark whatever the locale.
TSizeArgument ParseSize(const QString& text);

} // namespace kestrix
