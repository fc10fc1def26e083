/*
 * Maps the search wizard's file types to their mask-set names, their location buttons and the
 * folders each location stands for. LocationFolders names a user folder and shared candidates, and
 * ExistingLocationFolders keeps only those present on disk. WizardMasks and WizardMaskLineIndex
 * look up the category name in the include mask lines: one reads the masks, the other finds the
 * line to edit.
 */
#include "core/tools/wizard.h"

#include "core/platform/folderpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrix {

using namespace Qt::StringLiterals;

QString WizardCategoryName(TFileType type) {
    switch (type) {
    case TFileType::ftOffice:
        return u"MS Office Files"_s;
    case TFileType::ftVideo:
        return u"Video Files"_s;
    case TFileType::ftMusic:
        return u"Music Files"_s;
    case TFileType::ftPhoto:
        return u"Photo Images"_s;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

std::vector<TSearchLocation> WizardLocations(TFileType type) {
    using enum TSearchLocation;
    switch (type) {
    case TFileType::ftOffice:
        // Every type starts with the documents button and ends with the folder list; the media
        // types add their own folder in between.
        return {soMyDocuments, soFolderList};
    case TFileType::ftVideo:
        return {soMyDocuments, soMyVideos, soFolderList};
    case TFileType::ftMusic:
        return {soMyDocuments, soMyMusic, soFolderList};
    case TFileType::ftPhoto:
        return {soMyDocuments, soMyPictures, soFolderList};
    }
    return {};
}

TLocationFolders LocationFolders(TSearchLocation location) {
    QStandardPaths::StandardLocation kind = QStandardPaths::DocumentsLocation;
    QString shared;
    switch (location) {
    case TSearchLocation::soMyDocuments:
        shared = u"Documents"_s;
        break;
    case TSearchLocation::soMyVideos:
        kind = QStandardPaths::MoviesLocation;
        shared = u"Videos"_s;
        break;
    case TSearchLocation::soMyMusic:
        kind = QStandardPaths::MusicLocation;
        shared = u"Music"_s;
        break;
    case TSearchLocation::soMyPictures:
        kind = QStandardPaths::PicturesLocation;
        shared = u"Pictures"_s;
        break;
    case TSearchLocation::soFolderList:
        // The folder list names no folder of its own.
        return {};
    }
    QString user = QStandardPaths::writableLocation(kind);
    // Without an XDG folder of its own, the kind falls back to the home folder, which is no
    // folder of that kind.
    if (QDir(user) == QDir(QDir::homePath()))
        user.clear();
    // Shared folders are fixed paths: for soMyVideos, /home/Public/Videos and then /srv/Videos.
    return {user, {u"/home/Public/"_s + shared, u"/srv/"_s + shared}};
}

QStringList ExistingLocationFolders(const TLocationFolders& folders) {
    QStringList found;
    auto add = [&found](const QString& folder) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return false;
        found << WithTrailingSlash(folder);
        return true;
    };
    add(folders.User);
    // Only the first existing shared folder is kept, so the result holds zero to two folders.
    for (const QString& shared : folders.Shared)
        if (add(shared))
            break;
    return found;
}

QString WizardMasks(TFileType type, const QStringList& includeMaskLines) {
    const QString name = WizardCategoryName(type);
    for (const QString& line : includeMaskLines) {
        const qsizetype bar = line.indexOf(u'|');
        // The description is trimmed and compared whole: "video files | *.avi" gives "*.avi".
        if (bar >= 0 && line.first(bar).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(bar + 1).trimmed();
    }
    return u"*.*"_s;
}

std::optional<qsizetype> WizardMaskLineIndex(TFileType type, const QStringList& includeMaskLines) {
    const QString name = WizardCategoryName(type);
    for (qsizetype i = 0; i < includeMaskLines.size(); ++i)
        if (includeMaskLines[i].startsWith(name, Qt::CaseInsensitive))
            return i;
    return std::nullopt;
}

} // namespace kestrix
