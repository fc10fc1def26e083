#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

inline constexpr char16_t SettingsFileName[] = u"Kestrix.ini";

// The three folders the program keeps its files in; each ends with "/".
struct TDataFolders {
    QString UserDataFolder;   // settings, mask sets, logs; always written here
    QString SharedDataFolder; // read when a file is missing from the user data folder
    QString ProgramFolder;    // the folder of the executable
};

// The folders of this user and system: $XDG_DATA_HOME/Kestrix/ (created when missing, the program
// folder when it cannot be) and the first $XDG_DATA_DIRS entry holding Kestrix/ (else the program
// folder).
TDataFolders DetermineDataFolders();

// The same rule for given base folders, so that tests and other front ends can choose them.
TDataFolders DetermineDataFolders(const QString& userBase, const QStringList& sharedBases,
                                  const QString& programFolder);

// The folder of the running executable, with "/".
QString ProgramFolder();

// Where a data file is read: the user data folder when the file is there, else the shared one.
QString DataFileReadPath(const TDataFolders& folders, const QString& fileName);
// Where a data file is written: always the user data folder.
QString DataFileWritePath(const TDataFolders& folders, const QString& fileName);

// The settings file to read when no other is named.
QString DefaultSettingsFilePath();

// Folders searched for language files: the program folder and ../share/kestrix/ beside it.
QStringList LanguageFolders(const TDataFolders& folders);

} // namespace kestrix
