#include "platform/descriptorlimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace kestrix {

namespace {
constexpr rlim_t RaisedLimit = 65536;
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

} // namespace kestrix
