/*
 * Converts the byte texts of tag formats into UTF-16 strings, trims and parses them, and turns
 * UTF-16 paths back into UTF-8 file names. Each decoder cuts its input at the first null or zero
 * unit, so trailing padding never reaches the result. EightBitToUtf16 runs the strict IsValidUtf8
 * check to pick a decoder, and the looser Utf8ToUtf16 then does the decoding. RoundHalfEven and
 * ToInt32 turn computed figures into integers, with 0 for anything out of range.
 */
#include "textcodec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvera {
namespace {

bool IsContinuation(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Codes from U+10000 become a surrogate pair. For U+1F600, the code less 0x10000 is 0xF600. Its
// top ten bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
void AppendCodePoint(std::u16string& out, std::uint32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(Bytes text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t lead = text[i];
        std::size_t length = 0;
        // These are the bounds for the second byte only; any later byte just has to be a
        // continuation byte.
        std::uint8_t low = 0x80, high = 0xBF;
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF fall through to the refusing branch. 0xC0 and 0xC1
        // could only start overlong forms of ASCII.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0 the second byte must be at least 0xA0, which rules out overlong forms.
            // After 0xED it must be at most 0x9F, which keeps U+D800 to U+DFFF out.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // 0xF0 needs at least 0x90 to rule out overlong forms, and 0xF4 at most 0x8F so that
            // nothing passes U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off by the end of the text is refused
        // before any byte past the end is read.
        if (text.size() - i < length || text[i + 1] < low || text[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if (!IsContinuation(text[i + k]))
                return false;
        i += length;
    }
    return true;
}

bool IsBlankOrControl(std::uint32_t code) {
    return code <= 32;
}

} // namespace

// Each byte becomes the UTF-16 unit of the same value, which is what Latin-1 is.
std::u16string Latin1ToUtf16(Bytes text) {
    text = UpToNull(text);
    return std::u16string(text.begin(), text.end());
}

std::u16string EightBitToUtf16(Bytes text) {
    text = UpToNull(text);
    // Pure ASCII passes the check and decodes the same either way.
    return IsValidUtf8(text) ? Utf8ToUtf16(text) : Latin1ToUtf16(text);
}

std::u16string Utf8ToUtf16(Bytes text) {
    text = UpToNull(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t lead = text[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead alone picks the length: 0xF0 to 0xF7 give four bytes, any other lead with bit
        // 0x20 set gives three, and the rest give two.
        const std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : (lead & 0x20) != 0 ? 3 : 2;
        if (text.size() - i < length)
            break;
        // Keeps the payload bits of the lead: three for a four-byte lead, four for a three-byte
        // lead, five for a two-byte lead.
        std::uint32_t code = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
        bool intact = true;
        for (std::size_t k = 1; k < length && intact; ++k) {
            intact = IsContinuation(text[i + k]);
            code = code << 6 | (text[i + k] & 0x3F);
        }
        if (!intact)
            break;
        // Leads 0xF5 to 0xF7 can give codes above U+10FFFF; those become U+FFFD.
        AppendCodePoint(out, code > 0x10FFFF ? 0xFFFD : code);
        i += length;
    }
    return out;
}

std::u16string Utf16ToUtf16(Bytes text, bool bigEndian) {
    std::u16string out;
    out.reserve(text.size() / 2);
    // The bound i + 1 < size takes whole pairs only, so five bytes give at most two units.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bigEndian ? Be16(&text[i]) : Le16(&text[i]));
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

Bytes TrimBytes(Bytes text) {
    const auto first =
        std::find_if(text.begin(), text.end(), [](std::uint8_t c) { return !IsBlankOrControl(c); });
    // When every byte is blank, first is the end and the result is empty.
    return TrimRightBytes(text.subspan(static_cast<std::size_t>(first - text.begin())));
}

Bytes TrimRightBytes(Bytes text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlankOrControl(text[end - 1]))
        --end;
    return text.first(end);
}

std::u16string Trimmed(std::u16string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    // The second loop stops at begin, so an all-blank text gives an empty string rather than
    // crossing over.
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

Bytes UpToNull(Bytes text) {
    const auto null = std::find(text.begin(), text.end(), std::uint8_t{0});
    return text.first(static_cast<std::size_t>(null - text.begin()));
}

std::optional<std::int32_t> WholeNumber(std::u16string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+'))
        i = 1;
    // An empty text or a lone sign is no number.
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // The running value may reach 2147483648, one past the int32 maximum, so "-2147483648" is
        // accepted. Anything larger stops at once, which also keeps long digit runs from
        // overflowing.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // For a positive text the allowance is one too many, so "2147483648" is refused here.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string AsciiUpper(Bytes text) {
    std::string out(text.begin(), text.end());
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::u16string AsciiUpper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

std::optional<std::string> PathFromUtf16(const char16_t* path) {
    std::string out;
    for (const char16_t* p = path; *p != 0; ++p) {
        std::uint32_t code = *p;
        // A high surrogate followed by a low one joins into one code: 0xD83D then 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end meets the
        // terminating zero, which is no low surrogate.
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (code >= 0xDC80 && code <= 0xDCFF) {
            // A byte of the name that is not UTF-8, as the program carries it.
            out.push_back(static_cast<char>(code - 0xDC00));
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Any other surrogate makes the whole path unusable. This covers a high one without
            // its low partner and a low one below 0xDC80.
            return std::nullopt;
        }
        // The range of the code decides whether it is written as one, two, three or four UTF-8
        // bytes, with six payload bits in each continuation byte.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | code >> 6));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | code >> 18));
            out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    // Exact halves go to the even neighbour. 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is
    // -3, whose fmod is -1, so it gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::int32_t ToInt32(double value) {
    if (!std::isfinite(value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return 0;
    // The range check keeps NaN, infinities and values such as 3e9 out of the cast. The cast
    // itself truncates toward zero.
    return static_cast<std::int32_t>(value);
}

} // namespace sonvera
