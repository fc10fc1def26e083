#pragma once

#include "core/base/atomicfile.h"
#include "core/base/inifile.h"
#include "core/settings/settings.h"

#include <QString>
#include <QStringList>

namespace kestrix {

// What reading the settings needs to know about the running program.
struct TSettingsReadContext {
    int CurrentLangID = EnglishLangID; // the default of LangID
    bool TagEngineAvailable = true;    // music-tag mode is possible
    QString UserDataFolder;            // with "/"; the default log folder lies in it
};

// Reads the keys into `settings`, which holds the built-in values, in the order and with the
// fall-backs the program uses at start. With SaveState off the five state sections are left alone.
// What the main window does in between (switch the language, delete old logs, maximise, set up the
// folder tabs and the compare mode) is up to the caller.
// A value that cannot be used leaves its setting at the default, with a sentence in `notes`.
void ReadSettings(const TIniFile& ini, TKestrixSettings& settings, const TSettingsReadContext& context,
                  QStringList* notes = nullptr);

// Writes the keys into `ini`, keeping every other key. The state sections are written only with
// SaveState on, or when `allSections` asks for them.
void WriteSettings(TIniFile& ini, const TKestrixSettings& settings, bool allSections = false);

// The whole round: load a file (a missing one gives the defaults), read it over the built-in values.
// What is no regular file, too big, unreadable or no settings file at all also gives the defaults,
// and `error` (when given) says why; it is empty otherwise.
TKestrixSettings LoadSettingsFile(const QString& path, const TSettingsReadContext& context,
                                  QString* error = nullptr, QStringList* notes = nullptr);
// The same for this process: the current language, this user's data folder, a tag engine assumed.
TKestrixSettings LoadSettingsFile(const QString& path, QString* error = nullptr);

// Loads the file at `path` (if any), writes the settings into it and replaces it atomically.
bool SaveSettingsFile(const QString& path, const TKestrixSettings& settings, QString* error = nullptr,
                      RenameFunction renameStep = nullptr);

// Every setting as "Section/Key=value", in file order, values as the file holds them; folder lists
// give one line per folder (one empty line for an empty list).
QStringList EffectiveSettingsLines(const TKestrixSettings& settings);

} // namespace kestrix
