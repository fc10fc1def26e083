#pragma once

#include "cli/output.h"
#include "core/actions/actionjournal.h"
#include "core/actions/actionlock.h"
#include "core/actions/actionplan.h"

#include <optional>
#include <QString>

namespace kestrix::cli {

struct TCliAction {
    actions::TActionKind Kind = actions::TActionKind::Trash;
    QString Argument; // the target folder of a move (its real path), the affix of a rename
    actions::TJournalLimits JournalLimits; // from the settings
    bool ForceMetadata = false;            // hardlink: link files whose metadata differs too
};

// trash | delete | move:DIR | move-tree:DIR | rename-prefix:TEXT | rename-suffix:TEXT | clone | hardlink
std::optional<TCliAction> ParseCliAction(const QString& text, QString& error);

// Prints the plan (one line a file, then the totals; for clone and hardlink whether each file can
// be done or why it will be skipped, and at the end the space reclaimed); with `apply` acts through the
// queue, its checks and the journal, prints each outcome and the final count. The exit code. One action at a
// time per user: a lock held for the whole batch; another process holding it is named and the batch refused.
// Interrupted by SIGINT, SIGTERM or SIGHUP, the item in hand ends, the count says so, and the exit code is
// 128 + the signal.
int RunCliAction(const ScanState& state, TCompareMode mode, const TCliAction& action, bool apply,
                 TOutput& out);

// Takes the action lock for a batch of the CLI (an action, an undo); false after printing why
// (the process that holds it, or why it cannot be taken): the batch must not start.
bool AcquireCliActionLock(actions::TActionLock& lock);

} // namespace kestrix::cli
