/*
 * Builds the main window's panel and status texts from localised constants. Each panel text starts
 * with a space, and the framed tab captions carry two blanks on each side.
 */
#include "core/search/windowtexts.h"

#include "core/base/localtext.h"

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QString Framed(const char* constant) {
    return u"  "_s + LocalText(constant) + u"  "_s;
}

} // namespace

QString ElapsedTimeText(std::int64_t ms) {
    // For example, 3,723,000 ms gives 01:02:03; hours past 99 keep only their last two digits, so
    // 125 hours shows as 25.
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = ms / 1000 % 3600 / 60;
    const std::int64_t seconds = ms / 1000 % 60;
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(hours % 100), static_cast<int>(minutes % 100),
                             static_cast<int>(seconds % 100));
}

QString ScanStatusText(const QString& pattern, const QString& root, std::int64_t filesFound) {
    // The count goes in as a plain number, without the grouping that CountToText adds.
    return u" "_s + FormatText(pattern, {root, QString::number(filesFound)});
}

QString CompareStatusText(const QString& pattern, const QString& file) {
    return u" "_s + pattern + u" \""_s + file + u'"';
}

QString StatusPanelText(const char* constant) {
    return u" "_s + LocalText(constant);
}

QString VersionPanelText(const QString& fileVersion) {
    return u" "_s + LocalText("Version") + u": "_s + fileVersion;
}

QString MusicModePanelText(TCompareMode mode) {
    return u" "_s + LocalText(mode == TCompareMode::cmMusicTags ? "MusicTagModeOn" : "MusicTagModeOff") +
           u"  "_s;
}

TFolderTabCaptions FolderTabCaptions(bool masterSelectMode) {
    if (masterSelectMode)
        return {Framed("Master"), Framed("SearchRange")};
    return {Framed("IncludeToScan"), Framed("ExcludeFromScan")};
}

} // namespace kestrix
