#pragma once

#include <cstddef>

namespace kestrix {

// The soft limit on open descriptors, or `unlimited` when there is none (or it cannot be read).
std::size_t DescriptorLimit(std::size_t unlimited);

// Raises the soft limit to the hard one, up to 65,536. The comparison keeps a handle per folder
// it reads from; the usual soft limit of 1,024 leaves room for a few hundred, so a search over
// more folders than that keeps reopening folder chains. Never lowers a limit.
void RaiseDescriptorLimit();

} // namespace kestrix
