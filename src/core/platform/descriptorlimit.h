#pragma once

#include <cstddef>

namespace kestrix {

// The soft limit on open descriptors, or `unlimited` when there is none (or it cannot be read).
std::size_t DescriptorLimit(std::size_t unlimited);

// Raises the soft limit to the hard one, up to 65,536. The comparison keeps a handle per folder
// it reads from; the usual soft limit of 1,024 leaves room for a few hundred, so a search over
// more folders than that keeps reopening folder chains. Never lowers a limit.
void RaiseDescriptorLimit();

// Grows the process's descriptor table at once to what a search keeps open (within the soft
// limit). Call it while only one thread runs: the kernel grows a table that threads share only
// after every processor has passed a quiescent state, milliseconds in which each opening thread
// waits, and a search over a thousand folders would grow it five times.
void ReserveDescriptorTable();

} // namespace kestrix
