/*
 * Turns a finished search into the summary window's rich text and picture index, and explains the
 * folders a search passed over. PassedOverRoots asks FolderSkipReason about each named root and
 * maps its reason to a rule. PassedOverText turns a rule into a localised explanation, and
 * PassedOverHtml and PassedOverStatus list the roots for the window and the status bar.
 */
#include "core/search/summary.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/platform/specialfolders.h"
#include "core/scan/folderwalker.h"
#include "core/scan/searchoptions.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// The count stands apart, large and blue, between the trimmed texts around it.
QString Headline(std::int64_t duplicates) {
    const QString pattern = LocalText("WeHaveFound");
    const qsizetype at = pattern.indexOf(u"%s");
    const QString number = CountToText(duplicates);
    // Without a %s marker, the localised pattern is shown as it is, with no count; otherwise
    // mid(at + 2) skips the two characters of %s.
    if (at < 0)
        return pattern;
    return pattern.left(at).trimmed() + u"<b><FONT size=\"24\" color=\"#0070C0\">"_s + number +
           u"</FONT><br/>"_s + pattern.mid(at + 2).trimmed() + u"</b>"_s;
}

// Matches the exact reason strings FolderSkipReason gives; any other reason stays Other, and
// PassedOverText then shows the reason itself.
TPassedOverRule RuleOf(const QString& reason) {
    if (reason == u"System Folder"_s)
        return TPassedOverRule::SystemFolders;
    if (reason == u"Temporary Folder"_s)
        return TPassedOverRule::TempFolders;
    if (reason == u"Recycle Bin"_s)
        return TPassedOverRule::RecycleBin;
    if (reason == u"Excluded Folder"_s)
        return TPassedOverRule::ExcludeList;
    return TPassedOverRule::Other;
}

void AddPassedOver(std::vector<TPassedOverRoot>& roots, const QStringList& scanList,
                   const QStringList& exclusionList, const TSearchOptions& options,
                   const TSpecialFolders& special) {
    QStringList exclusions;
    // Exclusions get the same trailing slash as the roots, so FolderSkipReason compares them in
    // the same form.
    for (const QString& e : exclusionList)
        exclusions << WithTrailingSlash(e);
    for (const QString& entry : scanList) {
        const QString root = WithTrailingSlash(entry);
        const auto reason = FolderSkipReason(root, options, special, exclusions);
        if (!reason)
            continue;
        TPassedOverRoot passed{root, *reason, RuleOf(*reason)};
        // Equality covers folder, reason and rule, so a root named twice with the same reason is
        // listed once.
        if (std::find(roots.begin(), roots.end(), passed) == roots.end())
            roots.push_back(std::move(passed));
    }
}

} // namespace

std::vector<TPassedOverRoot> PassedOverRoots(const TSearchOptions& options, const TSpecialFolders& special) {
    std::vector<TPassedOverRoot> roots;
    AddPassedOver(roots, options.Directories, options.ExcludeDirectories, options, special);
    if (options.SourceTarget)
        AddPassedOver(roots, options.ExcludeDirectories, options.Directories, options, special);
    return roots;
}

// The walk says "System Folder" about a root only when it lies on a pseudo file system: the
// folder rules are checked before it and never reach the walk's notices.
TPassedOverRoot PassedOverNotice(const QString& folder, const QString& reason) {
    // Reasons other than these two, such as a folder reached twice, stay Other and are shown in
    // the log's own words.
    TPassedOverRule rule = TPassedOverRule::Other;
    if (reason == u"System Folder"_s)
        rule = TPassedOverRule::PseudoFileSystem;
    else if (reason == u"Symbolic Link"_s)
        rule = TPassedOverRule::SymbolicLink;
    return {folder, reason, rule};
}

QString PassedOverText(const TPassedOverRoot& root) {
    switch (root.Rule) {
    case TPassedOverRule::SystemFolders:
        return LocalText("NotSearchedSystemFolder");
    case TPassedOverRule::TempFolders:
        return LocalText("NotSearchedTempFolder");
    case TPassedOverRule::RecycleBin:
        return LocalText("NotSearchedTrash");
    case TPassedOverRule::ExcludeList:
        return LocalText("NotSearchedExcluded");
    case TPassedOverRule::PseudoFileSystem:
        return LocalText("NotSearchedPseudoFileSystem");
    case TPassedOverRule::SymbolicLink:
        return LocalText("NotSearchedSymbolicLink");
    case TPassedOverRule::Other:
        break;
    }
    return root.Reason;
}

QString PassedOverHtml(const std::vector<TPassedOverRoot>& roots, int shown) {
    if (roots.empty())
        return {};
    QString html = u"<br/><br/>"_s + LocalText("FoldersNotSearched").toHtmlEscaped();
    const auto count = static_cast<qsizetype>(roots.size());
    for (qsizetype i = 0; i < std::min<qsizetype>(count, shown); ++i)
        html += u"<br/><b>%1</b> \u2013 %2"_s.arg(
            roots[static_cast<std::size_t>(i)].Folder.toHtmlEscaped(),
            PassedOverText(roots[static_cast<std::size_t>(i)]).toHtmlEscaped());
    // With 7 roots and shown = 5, five lines are listed and MoreNotSearched is filled with 2.
    if (count > shown)
        html += u"<br/>"_s +
                FormatText(LocalText("MoreNotSearched"), {CountToText(count - shown)}).toHtmlEscaped();
    return html;
}

QString PassedOverStatus(const std::vector<TPassedOverRoot>& roots) {
    if (roots.empty())
        return {};
    // Plain unescaped text for the status bar: the first root in curly quotes with its
    // explanation; with 3 roots, MoreNotSearched is then filled with 2.
    QString text = LocalText("FoldersNotSearched") + u" \u201C"_s + roots.front().Folder + u"\u201D ("_s +
                   PassedOverText(roots.front()) + u')';
    if (roots.size() > 1)
        text += u' ' + FormatText(LocalText("MoreNotSearched"),
                                  {CountToText(static_cast<std::int64_t>(roots.size()) - 1)});
    return text;
}

int SummaryPictureIndex(std::int64_t groups, std::int64_t duplicates, int pictureCount) {
    if (groups + duplicates <= 0)
        return 0;
    // p is the whole-number percentage of duplicates among the result rows. Each level above 1
    // needs p above (2000 i + 16000) / 360, that is over 50, 55.6, 61.1 and 66.7. For example, 2
    // groups and 3 duplicates give p = 60, which passes i = 1 and i = 2 but not 3, so the index is
    // 3.
    const std::int64_t p = duplicates * 100 / (groups + duplicates);
    int i = 1;
    while (i < pictureCount - 1 && p * 360 > 2000 * i + 16000)
        ++i;
    return std::min(i, pictureCount - 1);
}

TSearchSummary BuildSearchSummary(const QString& totalFilesText, std::int64_t resultEntries,
                                  std::int64_t groups, std::int64_t duplicates, std::int64_t dupSizeTotal,
                                  bool interrupted, int pictureCount) {
    TSearchSummary s;
    s.Headline = interrupted ? u"<b>"_s + LocalText("SearchInterrupted").toHtmlEscaped() + u"</b>"_s
                             : Headline(duplicates);
    QString body = LocalText("ScannedFiles");
    // Every %s is made bold before FormatText fills in the six values in order; the duplicate size
    // appears once as size text and once as a byte count.
    body.replace(u"%s"_s, u"<b>%s</b>"_s);
    s.Body = FormatText(body, {totalFilesText, CountToText(resultEntries), CountToText(groups),
                               CountToText(duplicates), SizeToText(dupSizeTotal), CountToText(dupSizeTotal)});
    s.PictureIndex =
        interrupted ? SummaryInterruptedPicture : SummaryPictureIndex(groups, duplicates, pictureCount);
    // Only a duplicate level (index 1 or more) offers GoFixThem; both 0 and the interrupted -1
    // keep OK.
    s.ButtonConstant = s.PictureIndex > 0 ? "GoFixThem" : "OK";
    s.ButtonText = LocalText(s.ButtonConstant);
    return s;
}

} // namespace kestrix
