/*
 * Decides whether one directory entry found by the walk is left out, and why. A TFileFilter is
 * built once per search from the options, size limits and exclude masks, turning each mask and the
 * fixed system extensions into wildcards and reading the localised texts up front. SkipReason then
 * runs its tests in a fixed order and returns the first that applies, or nothing when the file is
 * taken.
 */
#include "core/scan/filefilter.h"

#include "core/base/localtext.h"
#include "core/scan/filerecords.h"
#include "core/scan/searchoptions.h"

#include <array>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Matched against the bare name, and only when SkipSysFiles is on.
constexpr std::array SystemExtensions{u"*.dll", u"*.sys", u"*.ocx", u"*.drv", u"*.dat", u"*.com"};
constexpr std::array SystemCriticalNames{u"boot.ini",     u"AUTOEXEC.BAT", u"IO.SYS",      u"MSDOS.SYS",
                                         u"NTDETECT.COM", u"ntldr",        u"pagefile.sys"};

std::optional<TSkipReason> Reason(const QString& text) {
    return TSkipReason{text, false};
}

// Whole names compared without regard to case, so "Boot.INI" matches too; this test runs whatever
// the options say.
bool IsSystemCriticalName(const QString& name) {
    for (const char16_t* critical : SystemCriticalNames)
        if (name.compare(QStringView(critical), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TFileFilter::TFileFilter(const TSearchOptions& options, std::uint64_t minSize, std::uint64_t maxSize,
                         const std::vector<QString>& excludeMasks)
    : FOptions(options), FMinSize(minSize), FMaxSize(maxSize),
      FLessThanMinText(LocalText("FileSizeIsLessThanMin")),
      FGreaterThanMaxText(LocalText("FileSizeIsGreaterThanMax")),
      FExcludedMaskPattern(LocalText("FileMaskIsExclded")) {
    for (const QString& mask : excludeMasks)
        FExclude.emplace_back(mask);
    for (const char16_t* ext : SystemExtensions)
        FSystemExtensions.emplace_back(QString::fromUtf16(ext));
}

std::optional<TSkipReason> TFileFilter::SkipReason(const TDirEntry& entry, const QString& name,
                                                   const QString& folder) const {
    const std::uint32_t attr = entry.Attr;
    const auto size = static_cast<std::uint64_t>(entry.Size);
    if ((attr & FileAttr::Hidden) && FOptions.SkipHiddenFiles)
        return Reason(u"Hidden File"_s);
    // FIFOs, devices and sockets are never taken, whatever the options: reading one could hang.
    if (attr & FileAttr::System)
        return Reason(u"System File"_s);
    if ((attr & FileAttr::Temporary) && FOptions.SkipTempFiles)
        return Reason(u"Temporary File"_s);
    if ((attr & FileAttr::Compressed) && FOptions.SkipCompressedFiles)
        return Reason(u"Compressed File"_s);
    // With SkipZero off, an empty file still meets the minimum test below, so any minimum above 0
    // leaves it out as too small.
    if (size == 0 && FOptions.SkipZero)
        return Reason(u"Zero-Size File"_s);
    if (size < FMinSize)
        return Reason(FLessThanMinText);
    if (size > FMaxSize)
        return Reason(FGreaterThanMaxText);
    if (FOptions.SkipSysFiles)
        for (const TWildcard& ext : FSystemExtensions)
            if (ext.Matches(name))
                return Reason(u"System File"_s);
    if (IsSystemCriticalName(name))
        return Reason(u"System Critical File"_s);
    // Exclude masks match the full path (the folder, which ends in "/", plus the name), not the
    // name alone; the reason is marked as coming from a mask and names the mask that matched.
    if (!FExclude.empty()) {
        const QString fullPath = folder + name;
        for (const TWildcard& mask : FExclude)
            if (mask.Matches(fullPath))
                return TSkipReason{FormatText(FExcludedMaskPattern, {mask.Mask()}), true};
    }
    return std::nullopt;
}

} // namespace kestrix
