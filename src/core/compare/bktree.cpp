/*
 * Inserts each hash as a node, walking from root node 0 down the child at its distance until none
 * exists.
 */
#include "core/compare/bktree.h"

namespace kestrix {

void TBkTree::Add(std::uint64_t hash, std::size_t item) {
    FNodes.push_back({hash, item, {}});
    const std::size_t added = FNodes.size() - 1;
    if (added == 0)
        return;
    std::size_t at = 0;
    for (;;) {
        const int d = HammingDistance(hash, FNodes[at].Hash);
        // added marks no child at distance d; then the new node hangs there.
        std::size_t next = added;
        for (const auto& [distance, child] : FNodes[at].Children)
            if (distance == d)
                next = child;
        if (next == added) {
            FNodes[at].Children.emplace_back(d, added);
            return;
        }
        at = next;
    }
}

} // namespace kestrix
