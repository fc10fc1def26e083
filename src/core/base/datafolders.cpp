/*
 * Chooses the user, shared and program folders the program keeps data in, and maps a data file
 * name to the path it is read from or written to. The user folder is created if needed, and the
 * program folder is used when it cannot be made. The shared folder is the first base holding a
 * Kestrix folder, else also the program folder. Reads prefer the user copy over the shared one.
 */
#include "core/base/datafolders.h"

#include "core/platform/folderpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool MakePrivateFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    // mkpath also creates any missing parents; if this fails, or the permission change fails, the
    // caller falls back to the program folder.
    if (!QDir().mkpath(folder))
        return false;
    // Only the folder created here is narrowed; an existing one keeps the user's choice.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QString ProgramFolder() {
    if (QCoreApplication::instance())
        return WithTrailingSlash(QCoreApplication::applicationDirPath());
    // Without an application object the folder comes from the resolved /proc/self/exe link.
    return WithTrailingSlash(QFileInfo(u"/proc/self/exe"_s).canonicalPath());
}

TDataFolders DetermineDataFolders(const QString& userBase, const QStringList& sharedBases,
                                  const QString& programFolder) {
    TDataFolders folders;
    folders.ProgramFolder = WithTrailingSlash(programFolder);

    folders.UserDataFolder = folders.ProgramFolder;
    if (!userBase.isEmpty()) {
        const QString user = WithTrailingSlash(userBase) + u"Kestrix/"_s;
        if (MakePrivateFolder(user))
            folders.UserDataFolder = user;
    }

    folders.SharedDataFolder = folders.ProgramFolder;
    for (const QString& base : sharedBases) {
        if (base.isEmpty())
            continue;
        const QString shared = WithTrailingSlash(base) + u"Kestrix/"_s;
        if (QFileInfo(shared).isDir()) {
            folders.SharedDataFolder = shared;
            break;
        }
    }
    return folders;
}

TDataFolders DetermineDataFolders() {
    const QString userBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList sharedBases = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Removing the user base keeps the user folder from also being picked as the shared one.
    sharedBases.removeAll(userBase);
    return DetermineDataFolders(userBase, sharedBases, ProgramFolder());
}

QString DataFileReadPath(const TDataFolders& folders, const QString& fileName) {
    const QString user = DataFileWritePath(folders, fileName);
    if (QFileInfo::exists(user))
        return user;
    const QString shared = folders.SharedDataFolder + fileName;
    // When neither copy exists, the user path is returned, so a caller that creates the file
    // writes it there.
    return QFileInfo::exists(shared) ? shared : user;
}

QString DataFileWritePath(const TDataFolders& folders, const QString& fileName) {
    return folders.UserDataFolder + fileName;
}

QString DefaultSettingsFilePath() {
    return DataFileReadPath(DetermineDataFolders(), QString::fromUtf16(SettingsFileName));
}

QStringList LanguageFolders(const TDataFolders& folders) {
    // cleanPath resolves ".." and drops the final slash: a program folder /opt/k/bin/ gives
    // /opt/k/share/kestrix/.
    return {folders.ProgramFolder,
            WithTrailingSlash(QDir::cleanPath(folders.ProgramFolder + u"../share/kestrix"_s))};
}

} // namespace kestrix
