#pragma once

#include "actions/actionplan.h"
#include "cli/output.h"

#include <optional>
#include <QString>

namespace kestrix::cli {

struct TCliAction {
    actions::TActionKind Kind = actions::TActionKind::Trash;
    QString Argument; // the target folder of a move (its real path), the affix of a rename
};

// trash | delete | move:DIR | move-tree:DIR | rename-prefix:TEXT | rename-suffix:TEXT
std::optional<TCliAction> ParseCliAction(const QString& text, QString& error);
QString ActionHelpText();

// Prints the plan (one line a file, then the totals); with `apply` acts through the queue, its
// checks and the journal, prints each outcome and the final count. The exit code.
int RunCliAction(const ScanState& state, TCompareMode mode, const TCliAction& action, bool apply,
                 TOutput& out);

} // namespace kestrix::cli
