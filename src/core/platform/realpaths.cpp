/*
 * Turns folder paths the user gave into real paths once. The folders above each search root are
 * resolved with canonicalFilePath, while the root's own last name is kept as written so the walk
 * decides about it. RealRoots shares a list of the real paths already taken, so a second name for
 * the same folder keeps its written form.
 */
#include "core/platform/realpaths.h"

#include "core/platform/folderpaths.h"

#include <QDir>
#include <QFileInfo>

namespace kestrix::platform {

namespace {

QString Absolute(const QString& path) {
    // cleanPath removes ".", ".." and doubled slashes by text alone, without looking at links.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString RealRoot(const QString& path) {
    const QString absolute = Absolute(path);
    const QFileInfo info(absolute);
    if (info.isRoot())
        return absolute;
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    // Example: with /home a link to /var/home, "/home/u/Docs" becomes "/var/home/u/Docs" even when
    // Docs itself is a link.
    return parent.isEmpty() ? absolute : JoinPath(parent, info.fileName()); // the walk says why not
}

QStringList RealRoots(const QStringList& written, QStringList& taken) {
    QStringList roots;
    for (const QString& w : written) {
        const QString real = RealRoot(w);
        roots << (taken.contains(real) && Absolute(w) != real ? Absolute(w) : real);
        taken << real;
    }
    return roots;
}

} // namespace

QString RealPathOf(const QString& absolute) {
    QString existing = QDir::cleanPath(absolute);
    QStringList missing;
    QString real = QFileInfo(existing).canonicalFilePath();
    // Example: for "/a/new/sub" where only /a exists, "new" and "sub" are collected, /a is
    // resolved, and the two names are appended to it.
    while (real.isEmpty() && existing != u"/" && !existing.isEmpty()) {
        const QFileInfo info(existing);
        missing.prepend(info.fileName());
        existing = info.path();
        real = QFileInfo(existing).canonicalFilePath();
    }
    if (real.isEmpty())
        return absolute;
    for (const QString& name : missing)
        real = JoinPath(real, name);
    return real;
}

void ResolveSearchRoots(QStringList& roots, QStringList& excluded, bool sharedNames) {
    QStringList taken;
    roots = RealRoots(roots, taken);
    if (!sharedNames)
        taken.clear(); // an excluded folder is not searched: it may name a root's folder
    excluded = RealRoots(excluded, taken);
}

} // namespace kestrix::platform
