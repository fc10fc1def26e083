/*
 * Builds the summary window's texts and picture from a search's counts. The headline sets the
 * duplicate count in large blue type inside the localised pattern, or names an interrupted search.
 * The body puts the counts into the localised scanned-files text in bold. The picture index rises
 * with the share of duplicates, and the button offers fixing above 0.
 */
#include "scan/summary.h"

#include "app/localtext.h"
#include "scan/sizetext.h"

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// The count stands apart, large and blue, between the trimmed texts around it.
QString Headline(std::int64_t duplicates) {
    const QString pattern = LocalText("WeHaveFound");
    const qsizetype at = pattern.indexOf(u"%s");
    const QString number = CountToText(duplicates);
    // A pattern without "%s" is shown as it is, without the count.
    if (at < 0)
        return pattern;
    // mid(at + 2) skips the two characters of "%s".
    return pattern.left(at).trimmed() + u"<b><FONT size=\"24\" color=\"#0070C0\">"_s + number +
           u"</FONT><br/>"_s + pattern.mid(at + 2).trimmed() + u"</b>"_s;
}

} // namespace

int SummaryPictureIndex(std::int64_t groups, std::int64_t duplicates, int pictureCount) {
    if (groups + duplicates <= 0)
        return 0;
    // Percent share: 20 groups and 30 duplicates give p = 3000 / 50 = 60, and 21600 passes 18000
    // and 20000 but not 22000, so the index is 3.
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
    // Each placeholder is wrapped in bold tags, so the values put in its place show bold.
    body.replace(u"%s"_s, u"<b>%s</b>"_s);
    s.Body = FormatText(body, {totalFilesText, CountToText(resultEntries), CountToText(groups),
                               CountToText(duplicates), SizeToText(dupSizeTotal), CountToText(dupSizeTotal)});
    s.PictureIndex =
        interrupted ? SummaryInterruptedPicture : SummaryPictureIndex(groups, duplicates, pictureCount);
    // 0 (no results) and the interrupted -1 keep "OK".
    s.ButtonConstant = s.PictureIndex > 0 ? "GoFixThem" : "OK";
    s.ButtonText = LocalText(s.ButtonConstant);
    return s;
}

} // namespace kestrix
