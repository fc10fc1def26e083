/*
 * Runs one TShareProbe over every planned item and tallies the answers, then turns the tally into
 * the window's text.
 */
#include "core/actions/sharepreview.h"

#include "core/actions/linkrules.h"
#include "core/base/localtext.h"
#include "core/base/sizetext.h"

#include <algorithm>

namespace kestrix::actions {

TSharePreview PreviewShare(const TActionPlan& plan, bool forceMetadata,
                           const std::function<void(const TPlannedItem&, const TShareCheck&)>& each) {
    // One probe for the whole plan, so each device's clone probe is made once.
    TShareProbe probe(forceMetadata);
    TSharePreview preview;
    preview.Total = static_cast<int>(plan.Items.size());
    for (const TPlannedItem& p : plan.Items) {
        const TShareCheck check = probe.Check(p.Item);
        if (each)
            each(p, check);
        if (check.Can) {
            ++preview.Can;
            // Only items with an expected stamp add their size; others add nothing.
            preview.Bytes += p.Item.Expected ? p.Item.Expected->Size : 0;
            continue;
        }
        // Reasons are grouped by exact text in a linear search, which keeps the order they were
        // first met.
        auto known = std::find_if(preview.Skipped.begin(), preview.Skipped.end(),
                                  [&](const auto& s) { return s.first == check.Reason; });
        if (known == preview.Skipped.end())
            preview.Skipped.emplace_back(check.Reason, 1);
        else
            ++known->second;
    }
    return preview;
}

QString SharePreviewText(const TSharePreview& preview, bool hardLink) {
    QStringList lines{
        FormatText(LocalText(hardLink ? "LinkPreviewHardLink" : "LinkPreviewClone"),
                   {CountToText(preview.Can), CountToText(preview.Total), SizeToText(preview.Bytes)})};
    // One line per distinct reason, with the number of files it kept from being done.
    for (const auto& [reason, files] : preview.Skipped)
        lines << FormatText(LocalText("LinkPreviewSkipped"), {CountToText(files), reason});
    return lines.join(u'\n');
}

} // namespace kestrix::actions
