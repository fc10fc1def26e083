/*
 * Filters one typed character for a size field: either separator key becomes the locale's
 * separator, digits pass, and only one separator is allowed.
 */
#include "core/base/sizeeditrules.h"

namespace kestrix {

std::optional<QChar> SizeEditChar(QChar typed, const QString& currentText, QChar decimalSeparator) {
    if (typed == u',' || typed == u'.')
        typed = decimalSeparator;
    if (typed >= u'0' && typed <= u'9')
        return typed;
    if (typed == decimalSeparator && !currentText.contains(decimalSeparator))
        return typed;
    return std::nullopt;
}

} // namespace kestrix
