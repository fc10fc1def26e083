#include "core/platform/descriptorlimit.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrix {

namespace {
constexpr rlim_t RaisedLimit = 65536;
// The folder-handle cache's 8,192 and room for the files and walk beside it; the kernel sizes a
// table in powers of two, so this is a table of 16,384 slots (128 KiB).
constexpr int ReservedDescriptors = 16000;
} // namespace

std::size_t DescriptorLimit(std::size_t unlimited) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    return static_cast<std::size_t>(limit.rlim_cur);
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const rlim_t wanted = std::min(limit.rlim_max, RaisedLimit);
    if (wanted <= limit.rlim_cur)
        return;
    limit.rlim_cur = wanted;
    // A failure leaves the old limit, which the search copes with (it reopens more often).
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

void ReserveDescriptorTable() {
    const int highest =
        static_cast<int>(std::min<std::size_t>(DescriptorLimit(SIZE_MAX), ReservedDescriptors)) - 1;
    const int any = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (any < 0)
        return; // the table grows when needed, only more slowly
    // A descriptor at the top makes the kernel size the table for it; the slot is freed again.
    const int top = ::fcntl(any, F_DUPFD_CLOEXEC, highest);
    if (top >= 0)
        ::close(top);
    ::close(any);
}

} // namespace kestrix
