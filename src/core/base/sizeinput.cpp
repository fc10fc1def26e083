/*
 * Turns size text into an exact byte count with 128-bit integer arithmetic, so no floating-point
 * rounding enters. ParseSize and SizeOfNumber each match their own pattern and pass the whole and
 * fraction digit strings to FromParts, which applies the unit shift and rounds the fraction to the
 * nearest byte.
 */
#include "core/base/sizeinput.h"

#include <QRegularExpression>
#include <QStringList>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// 19 digits shifted by up to 30 bits; __int128 is a GCC and Clang extension.
__extension__ typedef unsigned __int128 TWide;

// Leading zeros are dropped before the 19-digit check, so "000123" is accepted, and decimals past
// 18 are cut off. Example: "1.5" with shift 10 gives 1 << 10 = 1024, plus (5120 + 5) / 10 = 512,
// for 1536 bytes.
TSizeArgument FromParts(QStringView wholeDigits, QStringView fractionDigits, int unitShift) {
    QStringView whole = wholeDigits;
    while (whole.size() > 1 && whole.front() == u'0')
        whole = whole.mid(1);
    if (whole.size() > 19)
        return {TSizeArgument::Kind::TooBig, 0};
    const QStringView fraction = fractionDigits.left(18);
    TWide bytes = static_cast<TWide>(whole.toULongLong()) << unitShift;
    if (!fraction.isEmpty()) {
        TWide scale = 1;
        for (qsizetype i = 0; i < fraction.size(); ++i)
            scale *= 10;
        const TWide part = static_cast<TWide>(fraction.toULongLong()) << unitShift;
        bytes += (part + scale / 2) / scale;
    }
    if (bytes >= TooBigSize)
        return {TSizeArgument::Kind::TooBig, 0};
    return {TSizeArgument::Kind::Bytes, static_cast<std::uint64_t>(bytes)};
}

} // namespace

TSizeArgument SizeOfNumber(QStringView number, int unitShift) {
    static const QRegularExpression form(u"^\\s*([0-9]+)(?:\\.([0-9]*))?\\s*$"_s);
    const QRegularExpressionMatch m = form.match(number.toString());
    if (!m.hasMatch())
        return {TSizeArgument::Kind::NotASize, 0};
    return FromParts(m.capturedView(1), m.capturedView(2), unitShift);
}

TSizeArgument ParseSize(const QString& text) {
    static const QRegularExpression form(u"^\\s*([0-9]+)(?:\\.([0-9]*))?\\s*(B|KB|MB|GB)?\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {TSizeArgument::Kind::NotASize, 0};
    static const QStringList units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s};
    const QString unit = m.captured(3).toUpper();
    // The unit's index times ten gives the shift: B 0, KB 10, MB 20, GB 30. The unit is
    // upper-cased because the match ignores case.
    const int shift = unit.isEmpty() ? 0 : 10 * static_cast<int>(units.indexOf(unit));
    return FromParts(m.capturedView(1), m.capturedView(2), shift);
}

} // namespace kestrix
