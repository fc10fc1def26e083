#pragma once

#include <QString>

namespace kestrix {

// A file mask with the Windows rules: "*" any run of characters, "?" one character, no regard to
// case; "*.*" and a trailing ".*" also match names without a dot, a trailing "." matches names
// without an extension.
class TWildcard {
public:
    TWildcard() = default;
    explicit TWildcard(const QString& mask);

    bool Matches(QStringView name) const;
    const QString& Mask() const { return FMask; }

private:
    enum class Kind { Empty, All, Suffix, General };
    static bool MatchFolded(QStringView pattern, QStringView name);

    QString FMask;
    QString FFolded;
    QString FSuffix; // folded tail of "*<literal>" masks
    Kind FKind = Kind::Empty;
};

bool WildcardMatch(const QString& mask, QStringView name);

} // namespace kestrix
