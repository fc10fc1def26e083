/*
 * Both parsers share one splitter that cuts at every separator, so "a,,b" yields an empty middle
 * piece.
 */
#include "core/scan/maskparse.h"

namespace kestrix {

namespace {

TStringArr Split(const QString& text, bool trim) {
    TStringArr pieces;
    qsizetype start = 0;
    // The loop runs to size() inclusive, so the end acts as a final separator and an empty text
    // gives one empty piece.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u',' || text[i] == u';' || text[i] == u'|') {
            const QString piece = text.mid(start, i - start);
            pieces.push_back(trim ? piece.trimmed() : piece);
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

TStringArr ParseIncludeMasks(const QString& text) {
    return Split(text, true);
}

TStringArr ParseExcludeMasks(const QString& text) {
    // Blankness is tested on the trimmed text, but pieces keep their spaces.
    if (text.trimmed().isEmpty())
        return {};
    return Split(text, false);
}

} // namespace kestrix
