#pragma once

// Before a clone or link is started: how many of the planned files can share a kept copy's data,
// the space they hold, and why the others would be skipped (each reason once, with its count),
// as far as can be told without acting.

#include "core/actions/actionplan.h"
#include "core/actions/linkrules.h"

#include <functional>
#include <QString>
#include <utility>
#include <vector>

namespace kestrix::actions {

struct TSharePreview {
    int Can = 0;
    int Total = 0;
    std::int64_t Bytes = 0;
    std::vector<std::pair<QString, int>> Skipped; // reason, files; in the order first met
};

// `each` (when set) hears every item with its answer, as the CLI lists them.
TSharePreview PreviewShare(const TActionPlan& plan, bool forceMetadata,
                           const std::function<void(const TPlannedItem&, const TShareCheck&)>& each = {});
// The window's words for it: a line of what can be done, a line per reason to skip.
QString SharePreviewText(const TSharePreview& preview, bool hardLink);

} // namespace kestrix::actions
