/*
 * Groups found files by name, optionally also by size and by a leading character limit, without
 * opening any file. TNameMatcher stores the run's first file as reference and precomputes its name
 * length. EmitRuns calls SetReference for each run's first file, then Matches for the files after
 * it.
 */
#include "core/compare/namecompare.h"

#include "core/compare/groupemitter.h"
#include "core/compare/textcollation.h"

#include <algorithm>

namespace kestrix {

namespace {

// Length of the name without its extension: up to the last of ". \ :" when that is a full stop,
// otherwise the whole name.
qsizetype BaseLength(const QString& name) {
    // Scans from the end. "a.b.txt" gives 3 ("a.b"). "c:\x" reaches the colon or backslash before
    // any full stop and keeps the whole length.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == u'.')
            return i;
        if (c == u'\\' || c == u':')
            break;
    }
    return name.size();
}

class TNameMatcher {
public:
    explicit TNameMatcher(const TNameMatchOptions& options) : FOptions(options) {}

    void SetReference(const TFileInfoType& file) {
        FRef = &file;
        FRefLength = FOptions.IncludeExt ? file.Name.size() : BaseLength(file.Name);
    }

    bool Matches(const TFileInfoType& file) const {
        if (FOptions.IncludeSize && file.Size != FRef->Size)
            return false;
        const QString& name = file.Name;
        if (FOptions.MaxChars > 0) {
            const qsizetype own = FOptions.IncludeExt ? name.size() : BaseLength(name);
            const qsizetype n = std::min({own, FRefLength, static_cast<qsizetype>(FOptions.MaxChars)});
            // An empty base on either side (".bashrc" has base length 0) makes n 0, and two empty
            // prefixes would compare equal, so such names never match here.
            if (!FOptions.IncludeExt && n <= 0)
                return false;
            return SamePrefix(name, n);
        }
        if (FOptions.IncludeExt)
            return FText.Compare(name, FRef->Name) == 0;
        // The candidate must have a full stop right after the reference's base length. Base "song"
        // matches "song.ogg" but not "songs.mp3", and the candidate's own extension is never
        // compared.
        return name.size() > FRefLength && name[FRefLength] == u'.' && SamePrefix(name, FRefLength);
    }

private:
    bool SamePrefix(const QString& name, qsizetype n) const {
        return FText.Compare(QStringView(name).left(n), QStringView(FRef->Name).left(n)) == 0;
    }

    const TNameMatchOptions FOptions;
    const TTextCollator FText;
    const TFileInfoType* FRef = nullptr;
    qsizetype FRefLength = 0;
};

} // namespace

void CompareByFileNameOnly(ScanState& state, const TNameMatchOptions& match, bool masterSelect,
                           TScanObserver& observer) {
    TNameMatcher matcher(match);
    EmitRuns(
        state, masterSelect, observer, [&](const TFileInfoType& first) { matcher.SetReference(first); },
        [&](const TFileInfoType& next) { return matcher.Matches(next); });
}

} // namespace kestrix
