/*
 * Checks a search's inputs before it starts and turns the size fields into byte limits.
 * ReadSizeLimits runs first and fills the limits that CheckSearchInputs then reads.
 * CheckSearchInputs adds its messages in a fixed order and returns as soon as it adds an error, so
 * an error is always the last message. Each message carries its text constant and the localised
 * text.
 */
#include "core/search/searchchecks.h"

#include "core/base/localtext.h"
#include "core/base/sizeinput.h"
#include "core/scan/maskparse.h"
#include "core/scan/masksets.h"

#include <QLocale>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

TSearchMessage Message(TSearchMessage::Kind kind, const char* constant) {
    return {kind, constant, LocalText(constant)};
}

// The number field with the user's decimal mark or "."; text that is no number gives nothing, as a
// user who typed nothing meant "no limit".
TSizeArgument LimitBytes(const TSizeLimitSetting& limit) {
    // Units 1 to 3 shift by 10, 20 or 30 bits; unit 0 and any value out of range count as bytes.
    const int shift = limit.Unit >= 1 && limit.Unit <= 3 ? 10 * limit.Unit : 0;
    // Works on a copy: "1,5" under a locale with a comma mark becomes "1.5".
    const QString number = QString(limit.Text).replace(QLocale().decimalPoint(), u"."_s);
    return SizeOfNumber(number, shift);
}

// Names the forbidden characters and the mask that holds one.
TSearchMessage ForbiddenMaskMessage(const QString& mask) {
    TSearchMessage m = Message(TSearchMessage::Kind::Error, "RemoveInvalidCharsFromMask");
    m.Text += u' ' + ForbiddenMaskCharsText() + u" (\""_s + mask + u"\")"_s;
    return m;
}

} // namespace

std::optional<TSearchMessage> ReadSizeLimits(const TSearchOptions& options, TSizeLimits& limits) {
    // Limits are reset first, so an early error return leaves the defaults for fields not read
    // yet.
    limits = {};
    using Kind = TSizeArgument::Kind;
    // A disabled or empty minimum leaves 0.
    if (options.MinSize.Enable && !options.MinSize.Text.isEmpty()) {
        const TSizeArgument size = LimitBytes(options.MinSize);
        if (size.Result == Kind::TooBig)
            return Message(TSearchMessage::Kind::Error, "MinFileSizeTooBig");
        limits.MinFileSize = size.Bytes;
    }
    if (options.MaxSize.Enable && !options.MaxSize.Text.isEmpty()) {
        const TSizeArgument size = LimitBytes(options.MaxSize);
        if (size.Result == Kind::TooBig)
            return Message(TSearchMessage::Kind::Error, "MaxFileSizeTooBig");
        // A result that is neither bytes nor too big (text that is no number) means no upper
        // limit.
        limits.MaxFileSize = size.Result == Kind::Bytes ? size.Bytes : UINT64_MAX;
    }
    // Derived from the value, not from Enable: an enabled maximum whose text is no number leaves
    // this false.
    limits.UpperLimitSet = limits.MaxFileSize != UINT64_MAX;
    return std::nullopt;
}

bool HasAllFilesMask(QString maskText) {
    // ";" and "," become "|", so the four tests cover a mask alone, first, in the middle or last:
    // "*.txt;*.*" becomes "*.txt|*.*" and matches by its end. Spaces stay, so "*.txt; *.*" matches
    // none of them.
    maskText.replace(u';', u'|').replace(u',', u'|');
    return maskText == u"*.*" || maskText.startsWith(u"*.*|") || maskText.contains(u"|*.*|") ||
           maskText.endsWith(u"|*.*");
}

std::vector<TSearchMessage> CheckSearchInputs(const TSearchOptions& options, const TSizeLimits& limits) {
    using Kind = TSearchMessage::Kind;
    std::vector<TSearchMessage> messages;
    // Adds the error and returns the list, so each check can end with return fail(...).
    auto fail = [&](const char* constant) {
        messages.push_back(Message(Kind::Error, constant));
        return messages;
    };
    // With zero-size files skipped, a maximum of 0 leaves nothing to find, so it is an error;
    // otherwise the user is asked.
    if (limits.MaxFileSize == 0) {
        if (options.SkipZero)
            return fail("MinFileSizeIsZero");
        messages.push_back(Message(Kind::Question, "MaxFileSizeIsZero"));
    }
    // Tested only with an upper limit, since the default maximum is never below a minimum.
    if (limits.UpperLimitSet && limits.MaxFileSize < limits.MinFileSize)
        return fail("MinFileSizeIsGreaterThanMaxFileSize");
    if (options.Directories.isEmpty())
        return fail("AddOneOrMoreDir");
    if (options.FileTypes.trimmed().isEmpty())
        return fail("AddOneOrMoreMask");
    // Both texts are split as include masks; the first mask with a forbidden character ends the
    // checks.
    for (const QString* text : {&options.FileTypes, &options.ExcludeTypes})
        for (const QString& mask : ParseIncludeMasks(*text))
            if (HasForbiddenMaskChar(mask)) {
                messages.push_back(ForbiddenMaskMessage(mask));
                return messages;
            }
    // The raw texts are compared, so the same masks in another order or spacing pass.
    if (options.ExcludeTypes == options.FileTypes)
        return fail("IncludeAndExcludeMasksEqual");
    // The notice comes only when all files are included, nothing is excluded and the warning is
    // not turned off.
    if (!options.DisableWildcardWarning && options.ExcludeTypes.isEmpty() &&
        HasAllFilesMask(options.FileTypes))
        messages.push_back(Message(Kind::FullScanNotice, "FullScanInformation"));
    // Excluding "*.*" would leave no file to search.
    if (HasAllFilesMask(options.ExcludeTypes))
        return fail("RemoveMaskFromExcluded");
    return messages;
}

} // namespace kestrix
