/*
 * Matches file names against masks without regard to case. The constructor sorts each mask once
 * into one of four kinds, so "*", "*.*" and "*<literal>" masks skip the general matcher. Other
 * masks fold the name and run a matcher that backtracks to the last star. A failed match of a
 * dotless name is retried with the mask's trailing ".*" or "." removed, giving the rules for names
 * without an extension.
 */
#include "core/scan/wildcard.h"

namespace kestrix {

namespace {

QString Fold(QStringView s) {
    return s.toString().toCaseFolded();
}

bool IsLiteral(QStringView s) {
    return !s.contains(u'*') && !s.contains(u'?');
}

} // namespace

TWildcard::TWildcard(const QString& mask) : FMask(mask), FFolded(Fold(mask)) {
    if (mask.isEmpty())
        FKind = Kind::Empty;
    else if (mask == u"*" || mask == u"*.*")
        FKind = Kind::All;
    else if (mask.startsWith(u'*') && IsLiteral(QStringView(mask).mid(1)) && !mask.endsWith(u'.')) {
        FKind = Kind::Suffix;
        FSuffix = FFolded.mid(1);
    } else
        FKind = Kind::General;
}

bool TWildcard::Matches(QStringView name) const {
    switch (FKind) {
    case Kind::Empty:
        return false;
    case Kind::All:
        return true;
    case Kind::Suffix:
        // The size test returns early for names shorter than the suffix.
        return name.size() >= FSuffix.size() && name.endsWith(FSuffix, Qt::CaseInsensitive);
    case Kind::General:
        break;
    }
    const QString folded = Fold(name);
    if (MatchFolded(FFolded, folded))
        return true;
    // "name.*" matches "name"; "name." matches a name without any dot.
    if (FFolded.endsWith(u".*") && !folded.contains(u'.'))
        return MatchFolded(QStringView(FFolded).chopped(2), folded);
    // "abc." on the name "abc" retries with "abc" and matches.
    if (FFolded.endsWith(u'.') && !FFolded.endsWith(u"*.") && !folded.contains(u'.'))
        return MatchFolded(QStringView(FFolded).chopped(1), folded);
    // "*." on "README" retries with "*" and matches; on "a.b" it fails.
    if (FFolded.endsWith(u"*.") && !folded.contains(u'.'))
        return MatchFolded(QStringView(FFolded).chopped(1), folded);
    return false;
}

// Iterative match with one backtrack point: linear for masks without nested stars.
bool TWildcard::MatchFolded(QStringView p, QStringView s) {
    // starP is the last star seen, starS the position in s where that star's run ends so far.
    qsizetype pi = 0, si = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and matching resumes after it:
            // "a*c" on "abbc" moves starS from 1 to 3.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match nothing.
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

bool WildcardMatch(const QString& mask, QStringView name) {
    return TWildcard(mask).Matches(name);
}

} // namespace kestrix
