/*
 * Turns the text of a --select argument into a rule and applies that rule to a finished scan.
 * ParseSelectRule looks up the name before any colon in a fixed table. For rules that take a
 * folder, it makes the folder absolute, cleaned and ending in a slash. ApplySelectRule passes the
 * rule to the shared selection code and turns a "changed nothing" outcome into a message.
 */
#include "cli/selectrule.h"

#include "core/platform/folderpaths.h"
#include "core/platform/specialfolders.h"

#include <array>
#include <QDir>
#include <QFileInfo>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

struct TRuleName {
    const char* Name;
    TSelectionRule What;
};

constexpr std::array RuleNames{
    TRuleName{"newest", TSelectionRule::Newest},
    TRuleName{"oldest", TSelectionRule::Oldest},
    TRuleName{"highest-bitrate", TSelectionRule::HighestBitRate},
    TRuleName{"lowest-bitrate", TSelectionRule::LowestBitRate},
    TRuleName{"largest-picture", TSelectionRule::LargestPicture},
    TRuleName{"invert", TSelectionRule::Invert},
    TRuleName{"originals-in", TSelectionRule::OriginalsIn},
    TRuleName{"originals-in-tree", TSelectionRule::OriginalsInTree},
    TRuleName{"duplicates-in", TSelectionRule::DuplicatesIn},
    TRuleName{"duplicates-in-tree", TSelectionRule::DuplicatesInTree},
    TRuleName{"duplicates-on-mount", TSelectionRule::DuplicatesOnMount},
};

} // namespace

// The text is split at the first colon only, so a folder may contain colons: "originals-in:/a:b"
// gives the name "originals-in" and the folder "/a:b".
std::optional<TSelectRule> ParseSelectRule(const QString& text, QString& error) {
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? text : text.left(colon);
    for (const TRuleName& rule : RuleNames) {
        if (name != QLatin1StringView(rule.Name))
            continue;
        const bool takesFolder = TakesFolder(rule.What);
        // A folder rule is refused when it has no colon or nothing after it ("duplicates-in:"). A
        // rule without a folder is refused when it has any colon ("newest:x").
        if (takesFolder != (colon >= 0) || (takesFolder && text.size() == colon + 1)) {
            error = takesFolder ? u"--select %1 needs a folder: %1:DIR."_s.arg(name)
                                : u"--select %1 takes no folder."_s.arg(name);
            return std::nullopt;
        }
        TSelectRule parsed{rule.What, {}, text};
        if (takesFolder)
            parsed.Folder =
                WithTrailingSlash(QDir::cleanPath(QFileInfo(text.mid(colon + 1)).absoluteFilePath()));
        return parsed;
    }
    // The message quotes the whole text, including any folder part.
    error = u"Unknown selection rule \"%1\"."_s.arg(text);
    return std::nullopt;
}

std::optional<QString> ApplySelectRule(ScanState& state, const TSelectRule& rule) {
    // The special folders are detected again for each rule applied.
    switch (ApplySelectionRule(state, rule.What, rule.Folder, TSpecialFolders::Detect())) {
    case TSelectionOutcome::Applied:
        return std::nullopt;
    case TSelectionOutcome::TooFewFiles:
        return u"--select %1 changed nothing: it needs at least %2 files in the result."_s.arg(rule.Text).arg(
            MinimumListSize(rule.What));
    case TSelectionOutcome::NoFolderMatches:
        break;
    }
    // The NoFolderMatches case breaks out of the switch and lands here; the message names the
    // resolved folder, not the text as typed.
    return u"--select %1 changed nothing: no folder of the result is %2."_s.arg(rule.Text, rule.Folder);
}

} // namespace kestrix::cli
