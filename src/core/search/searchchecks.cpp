#include "core/search/searchchecks.h"

#include "core/base/localtext.h"
#include "core/scan/maskparse.h"
#include "core/scan/masksets.h"

#include <cmath>
#include <QLocale>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

constexpr double TooBig = 1e18;

TSearchMessage Message(TSearchMessage::Kind kind, const char* constant) {
    return {kind, constant, LocalText(constant)};
}

// Text that is no number counts as 0, as a user who typed nothing meant "no limit".
double ParseNumber(const QString& text) {
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double Multiplier(int unit) {
    switch (unit) {
    case 1:
        return 1024.0;
    case 2:
        return 1048576.0;
    case 3:
        return 1073741824.0;
    default:
        return 1.0;
    }
}

// Fixed-point text without decimals, then an unsigned conversion: negative values fail.
std::optional<std::uint64_t> ToBytes(double value) {
    const QString text = QString::number(value, 'f', 0);
    bool ok = false;
    const qulonglong bytes = text.toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(bytes) : std::nullopt;
}

// Names the forbidden characters and the mask that holds one.
TSearchMessage ForbiddenMaskMessage(const QString& mask) {
    TSearchMessage m = Message(TSearchMessage::Kind::Error, "RemoveInvalidCharsFromMask");
    m.Text += u' ' + ForbiddenMaskCharsText() + u" (\""_s + mask + u"\")"_s;
    return m;
}

} // namespace

std::optional<TSearchMessage> ReadSizeLimits(const TSearchOptions& options, TSizeLimits& limits) {
    limits = {};
    if (options.MinSize.Enable && !options.MinSize.Text.isEmpty()) {
        const double value = ParseNumber(options.MinSize.Text) * Multiplier(options.MinSize.Unit);
        if (value >= TooBig)
            return Message(TSearchMessage::Kind::Error, "MinFileSizeTooBig");
        limits.MinFileSize = ToBytes(value).value_or(0);
    }
    if (options.MaxSize.Enable && !options.MaxSize.Text.isEmpty()) {
        const double value = ParseNumber(options.MaxSize.Text) * Multiplier(options.MaxSize.Unit);
        if (value >= TooBig)
            return Message(TSearchMessage::Kind::Error, "MaxFileSizeTooBig");
        limits.MaxFileSize = ToBytes(value).value_or(UINT64_MAX);
    }
    limits.UpperLimitSet = limits.MaxFileSize != UINT64_MAX;
    return std::nullopt;
}

bool HasAllFilesMask(QString maskText) {
    maskText.replace(u';', u'|').replace(u',', u'|');
    return maskText == u"*.*" || maskText.startsWith(u"*.*|") || maskText.contains(u"|*.*|") ||
           maskText.endsWith(u"|*.*");
}

std::vector<TSearchMessage> CheckSearchInputs(const TSearchOptions& options, const TSizeLimits& limits) {
    using Kind = TSearchMessage::Kind;
    std::vector<TSearchMessage> messages;
    auto fail = [&](const char* constant) {
        messages.push_back(Message(Kind::Error, constant));
        return messages;
    };
    if (limits.MaxFileSize == 0) {
        if (options.SkipZero)
            return fail("MinFileSizeIsZero");
        messages.push_back(Message(Kind::Question, "MaxFileSizeIsZero"));
    }
    if (limits.UpperLimitSet && limits.MaxFileSize < limits.MinFileSize)
        return fail("MinFileSizeIsGreaterThanMaxFileSize");
    if (options.Directories.isEmpty())
        return fail("AddOneOrMoreDir");
    if (options.FileTypes.trimmed().isEmpty())
        return fail("AddOneOrMoreMask");
    for (const QString* text : {&options.FileTypes, &options.ExcludeTypes})
        for (const QString& mask : ParseIncludeMasks(*text))
            if (HasForbiddenMaskChar(mask)) {
                messages.push_back(ForbiddenMaskMessage(mask));
                return messages;
            }
    if (options.ExcludeTypes == options.FileTypes)
        return fail("IncludeAndExcludeMasksEqual");
    if (!options.DisableWildcardWarning && options.ExcludeTypes.isEmpty() &&
        HasAllFilesMask(options.FileTypes))
        messages.push_back(Message(Kind::FullScanNotice, "FullScanInformation"));
    if (HasAllFilesMask(options.ExcludeTypes))
        return fail("RemoveMaskFromExcluded");
    return messages;
}

} // namespace kestrix
