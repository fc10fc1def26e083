#include "compare/comparison.h"

namespace kestrix {

// The content, name and tag comparisons are not built yet: every mode finds no group, which
// leaves DupFiles empty and the totals at zero.
void RunComparison(ScanState& state, const TSearchOptions& options, TScanObserver& observer) {
    (void)state;
    (void)options;
    (void)observer;
}

} // namespace kestrix
