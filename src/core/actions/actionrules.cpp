/*
 * Pure string rules for the move and rename actions: building the renamed name, checking an affix,
 * joining a move target with a file's folder, and the dialog's default move target.
 */
#include "core/actions/actionrules.h"

namespace kestrix::actions {

QString RenamedName(const QString& name, const QString& affix, bool prefix) {
    if (prefix)
        return affix + name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // If there is no period (-1) or the only one found is at position 0, the affix goes at the
    // end. Otherwise it goes before the last period: "archive.tar.gz" becomes "archive.tar_X_.gz".
    if (dot <= 0)
        return name + affix;
    return name.left(dot) + affix + name.mid(dot);
}

TAffixProblem CheckAffix(const QString& affix) {
    if (affix.isEmpty())
        return TAffixProblem::Empty;
    for (const QChar c : affix)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            return TAffixProblem::InvalidCharacters;
    return TAffixProblem::None;
}

QString MoveDestinationFolder(const QString& target, const QString& fileFolder, bool preserveStructure) {
    QString base = target;
    // Trailing slashes are stripped, but a lone "/" is kept, so a root target stays the root.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (!preserveStructure)
        return base;
    QString rest = fileFolder;
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    if (rest.isEmpty())
        return base;
    // With the root as target, no second slash is added: "/" and "photos" give "/photos".
    return (base == u"/" ? base : base + u'/') + rest;
}

QString DefaultMoveTarget(const QString& documentsFolder, QDate today) {
    return documentsFolder + QStringLiteral("/KSX") + today.toString(QStringLiteral("ddMMyyyy"));
}

} // namespace kestrix::actions
