#pragma once

#include "core/scan/searchoptions.h"

namespace kestrix {

// How a search reads: how many reads (file contents, and the walk's stating of entries) it keeps
// in flight, and whether the content reads go in the order of the files' places on the disk.
// The depth suits the device, not the processor: a solid-state or virtual disk serves many
// requests at once and is fastest with many in flight; a spinning disk serves one at a time, and
// each jump of its head costs milliseconds, so it gets few, in physical order.
struct TReadPlan {
    static constexpr int SolidStateDepth = 32; // the fastest depth of the read floor on a virtual disk
    static constexpr int RotationalDepth = 2;
    static constexpr int MaxDepth = 256;

    int Depth = SolidStateDepth;
    bool PhysicalOrder = false;
};

// The plan for the folders searched: a depth the options ask for (IoDepth above 0) wins; else a
// rotational device under any folder sets the depth for it; else many. PhysicalOrder follows the
// device in both cases.
TReadPlan ChooseReadPlan(const TSearchOptions& options);

} // namespace kestrix
