#pragma once

#include "core/scan/filerecords.h"

#include <cstddef>
#include <cstdint>

namespace kestrix {

// Takes each file the walk accepts while the walk goes on, so a later stage (the content
// comparison's early reads) can start on it without the walk knowing that stage.
class TWalkFileSink {
public:
    virtual ~TWalkFileSink() = default;
    // The file found at that index of the walk, in the folder folderFd (walk node `node`), which
    // stays open for the call only.
    virtual void Accept(int folderFd, std::int32_t node, std::size_t index, const TFileInfoType& file) = 0;
};

} // namespace kestrix
