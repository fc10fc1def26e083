/*
 * Backs the dialog that adds or edits one file mask line: it splits a stored line into mask and
 * description, supplies the localised texts, enables OK, reports forbidden characters and joins
 * the fields back into a line.
 */
#include "core/scan/editmask.h"

#include "core/base/localtext.h"
#include "core/scan/masksets.h"

namespace kestrix {

using namespace Qt::StringLiterals;

TMaskLineFields MaskLineFields(const QString& line) {
    return {MaskOfLine(line), DescriptionOfLine(line)};
}

TEditMaskTexts EditMaskTexts(TEditMaskMode mode) {
    const bool add = mode == TEditMaskMode::mskAdd;
    return {LocalText(add ? "AddFileMask" : "EditFileMask"), LocalText(add ? "Add" : "Save"),
            LocalText("Cancel"), LocalText("Mask"), LocalText("Description")};
}

bool MaskEditOkEnabled(const QString& maskText) {
    return !maskText.trimmed().isEmpty();
}

std::optional<QString> MaskEditError(const QString& maskText) {
    if (!HasForbiddenMaskChar(maskText))
        return std::nullopt;
    // The message is the localised prompt, a line break, then the forbidden characters themselves.
    return LocalText("RemoveInvalidCharsFromMask") + u"\n\r "_s + ForbiddenMaskCharsText() + u' ';
}

QString ComposeMaskLine(const QString& description, const QString& maskText) {
    // "|" separates description from mask, so it cannot stay in the description; e.g. description
    // "a|b" and mask " *.txt " give "a_b | *.txt".
    QString line = QString(description).replace(u'|', u'_').trimmed();
    // Without a description the mask describes itself: a line without "|" has no mask part.
    if (line.isEmpty())
        line = maskText.trimmed();
    return line + u" | "_s + maskText.trimmed();
}

} // namespace kestrix
