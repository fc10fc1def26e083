#pragma once

#include "bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonvera {

// Every text ends at its first null, in every format: the decoders below stop there.

// 8-bit text of unknown encoding (ID3v1, Lyrics3, RealMedia): UTF-8 when it is valid UTF-8,
// otherwise Latin-1.
std::u16string EightBitToUtf16(Bytes text);
std::u16string Latin1ToUtf16(Bytes text);
// Declared UTF-8 (Vorbis comments, ID3v2 encoding 3). Decoding stops, keeping what was decoded,
// at the first byte that breaks a sequence; four-byte sequences become surrogate pairs.
std::u16string Utf8ToUtf16(Bytes text);
// UTF-16 units up to the first zero unit; an odd last byte is dropped.
std::u16string Utf16ToUtf16(Bytes text, bool bigEndian);

// Removes characters with codes up to 32 (blanks, controls, nulls).
Bytes TrimBytes(Bytes text);
Bytes TrimRightBytes(Bytes text);
std::u16string Trimmed(std::u16string_view text);

// Bytes up to the first null.
Bytes UpToNull(Bytes text);

// An optionally signed decimal number that is the whole text; nothing when it is not one or
// does not fit 32 bits.
std::optional<std::int32_t> WholeNumber(std::u16string_view text);

// ASCII letters a to z turned to capitals; everything else kept.
std::string AsciiUpper(Bytes text);
std::u16string AsciiUpper(std::u16string_view text);

// A null-terminated UTF-16 path in the file system's encoding (UTF-8). A lone U+DC80 to U+DCFF
// stands for the byte 0x80 to 0xFF of a name that is not UTF-8; any other lone surrogate gives
// nothing.
std::optional<std::string> PathFromUtf16(const char16_t* path);

// To the nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);
// A rounded figure as a 32-bit integer; 0 when it is not a finite number in range.
std::int32_t ToInt32(double value);

} // namespace sonvera
