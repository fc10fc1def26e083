#pragma once

#include "core/scan/searchoptions.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

namespace kestrix {

// What the window must show before a search may go on.
struct TSearchMessage {
    enum class Kind {
        Error,          // error box with OK; the search does not start
        Question,       // warning with Yes and No; No ends the search
        FullScanNotice, // information with a "do not show again" box, OK and Cancel
    };
    Kind Type = Kind::Error;
    const char* Constant = ""; // name of the localised text
    QString Text;              // the text as shown
};

struct TSizeLimits {
    std::uint64_t MinFileSize = 0;
    std::uint64_t MaxFileSize = UINT64_MAX;
    bool UpperLimitSet = false;
};

// Reads both size limits; a value of 10^18 bytes or more is refused with its message.
std::optional<TSearchMessage> ReadSizeLimits(const TSearchOptions& options, TSizeLimits& limits);

// The checks of a search start, in their order: the questions and notices the window must ask,
// ending with the first error if there is one. The window asks them in order and stops at an
// error, a "No" or a "Cancel".
std::vector<TSearchMessage> CheckSearchInputs(const TSearchOptions& options, const TSizeLimits& limits);

// Whether one of the masks of a text (separated by ";", "," or "|") is exactly "*.*".
bool HasAllFilesMask(QString maskText);

} // namespace kestrix
