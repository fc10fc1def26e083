#pragma once

#include "core/results/namedselection.h"
#include "core/scan/scanstate.h"

#include <optional>
#include <QString>

namespace kestrix::cli {

// A selection rule of --select, applied after the scan as the result list's commands do.
struct TSelectRule {
    TSelectionRule What = TSelectionRule::Newest;
    QString Folder; // absolute, with a trailing "/", for the folder rules
    QString Text;   // as given, for messages
};

// Parses newest, oldest, highest-bitrate, lowest-bitrate, invert, originals-in:DIR,
// originals-in-tree:DIR, duplicates-in:DIR, duplicates-in-tree:DIR, duplicates-on-mount:DIR.
// On failure fills `error`.
std::optional<TSelectRule> ParseSelectRule(const QString& text, QString& error);

// Applies the rule; when it changes nothing because the result is too small or no folder of the
// result matches, returns the reason.
std::optional<QString> ApplySelectRule(ScanState& state, const TSelectRule& rule);

} // namespace kestrix::cli
