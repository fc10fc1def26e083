#pragma once

#include "core/compare/picturehash.h"

#include <cstdint>
#include <vector>

namespace kestrix {

// A metric tree over 64-bit hashes under the Hamming distance: finds every hash within a radius
// of a query without comparing against all of them. Each child of a node holds the hashes at one
// distance from it, so by the triangle inequality only children whose distance lies within the
// radius of the query's own distance need a visit.
class TBkTree {
public:
    void Add(std::uint64_t hash, std::size_t item);
    // Calls found(item, distance) for each item added whose hash lies within radius of hash.
    template <class F> void Find(std::uint64_t hash, int radius, F&& found) const;
    std::size_t Size() const { return FNodes.size(); }

private:
    struct TNode {
        std::uint64_t Hash = 0;
        std::size_t Item = 0;
        std::vector<std::pair<int, std::size_t>> Children; // distance, node
    };
    std::vector<TNode> FNodes;
};

template <class F> void TBkTree::Find(std::uint64_t hash, int radius, F&& found) const {
    if (FNodes.empty())
        return;
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
        const TNode& node = FNodes[pending.back()];
        pending.pop_back();
        const int d = HammingDistance(hash, node.Hash);
        if (d <= radius)
            found(node.Item, d);
        for (const auto& [distance, child] : node.Children)
            if (distance >= d - radius && distance <= d + radius)
                pending.push_back(child);
    }
}

} // namespace kestrix
