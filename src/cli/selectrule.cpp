#include "cli/selectrule.h"

#include "platform/specialfolders.h"
#include "results/selectionrules.h"

#include <array>
#include <QDir>
#include <QFileInfo>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

using Kind = TSelectRule::Kind;

struct TRuleName {
    const char* Name;
    Kind What;
    bool TakesFolder;
};

constexpr std::array RuleNames{
    TRuleName{"newest", Kind::Newest, false},
    TRuleName{"oldest", Kind::Oldest, false},
    TRuleName{"highest-bitrate", Kind::HighestBitRate, false},
    TRuleName{"lowest-bitrate", Kind::LowestBitRate, false},
    TRuleName{"invert", Kind::Invert, false},
    TRuleName{"originals-in", Kind::OriginalsIn, true},
    TRuleName{"originals-in-tree", Kind::OriginalsInTree, true},
    TRuleName{"duplicates-in", Kind::DuplicatesIn, true},
    TRuleName{"duplicates-in-tree", Kind::DuplicatesInTree, true},
    TRuleName{"duplicates-on-mount", Kind::DuplicatesOnMount, true},
};

int MinimumFiles(Kind what) {
    switch (what) {
    case Kind::Newest:
    case Kind::Oldest:
    case Kind::HighestBitRate:
    case Kind::LowestBitRate:
        return MinListSize::LeaveOnlyOne;
    case Kind::OriginalsIn:
    case Kind::OriginalsInTree:
        return MinListSize::SetOriginalFolders;
    case Kind::DuplicatesIn:
    case Kind::DuplicatesInTree:
        return MinListSize::SelectInFolders;
    case Kind::DuplicatesOnMount:
        return MinListSize::SelectOnMount;
    case Kind::Invert:
        return MinListSize::InvertSelection;
    }
    return 0;
}

TFolderSet FoldersOf(const ScanState& state, const TSelectRule& rule) {
    switch (rule.What) {
    case Kind::OriginalsIn:
    case Kind::DuplicatesIn:
        return CustomPathFolders(state, rule.Folder, false);
    case Kind::OriginalsInTree:
    case Kind::DuplicatesInTree:
        return CustomPathFolders(state, rule.Folder, true);
    case Kind::DuplicatesOnMount:
        return FoldersOnSameMount(state, rule.Folder, TSpecialFolders::Detect());
    default:
        return {};
    }
}

} // namespace

std::optional<TSelectRule> ParseSelectRule(const QString& text, QString& error) {
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? text : text.left(colon);
    for (const TRuleName& rule : RuleNames) {
        if (name != QLatin1StringView(rule.Name))
            continue;
        if (rule.TakesFolder != (colon >= 0) || (rule.TakesFolder && text.size() == colon + 1)) {
            error = rule.TakesFolder ? u"--select %1 needs a folder: %1:DIR."_s.arg(name)
                                     : u"--select %1 takes no folder."_s.arg(name);
            return std::nullopt;
        }
        TSelectRule parsed{rule.What, {}, text};
        if (rule.TakesFolder) {
            parsed.Folder = QDir::cleanPath(QFileInfo(text.mid(colon + 1)).absoluteFilePath());
            if (!parsed.Folder.endsWith(u'/'))
                parsed.Folder += u'/';
        }
        return parsed;
    }
    error = u"Unknown selection rule \"%1\"."_s.arg(text);
    return std::nullopt;
}

std::optional<QString> ApplySelectRule(ScanState& state, const TSelectRule& rule) {
    const int minimum = MinimumFiles(rule.What);
    if (state.LastDupIndex() + 1 < minimum)
        return u"--select %1 changed nothing: it needs at least %2 files in the result."_s.arg(rule.Text).arg(
            minimum);
    switch (rule.What) {
    case Kind::Newest:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::Newest);
        return std::nullopt;
    case Kind::Oldest:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::Oldest);
        return std::nullopt;
    case Kind::HighestBitRate:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::HighestBitRate);
        return std::nullopt;
    case Kind::LowestBitRate:
        LeaveOnlyOnePerGroup(state, TKeepOneRule::LowestBitRate);
        return std::nullopt;
    case Kind::Invert:
        InvertSelection(state);
        return std::nullopt;
    default:
        break;
    }
    const TFolderSet folders = FoldersOf(state, rule);
    if (folders.IsEmpty())
        return u"--select %1 changed nothing: no folder of the result is %2."_s.arg(rule.Text, rule.Folder);
    if (rule.What == Kind::OriginalsIn || rule.What == Kind::OriginalsInTree)
        SetOriginalFolders(state, folders);
    else
        SelectDuplicatesIn(state, folders, minimum);
    return std::nullopt;
}

} // namespace kestrix::cli
