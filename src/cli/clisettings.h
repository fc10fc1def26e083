#pragma once

#include "cli/options.h"
#include "core/settings/settings.h"

#include <optional>
#include <QString>

namespace kestrix::cli {

struct TSettingsChoice {
    QString Path;
    bool Explicit = false; // named with --settings: then it must be a readable settings file
};

// --settings FILE, as every command that reads the settings takes it.
TOption SettingsOption();

// The file named with --settings, else the user's.
TSettingsChoice SettingsChoiceOf(const TGivenOptions& given);

// Reads the chosen file. A file named on purpose that is missing, no regular file, too big or no
// settings file is an error (message printed, exitCode set); the default file gives the built-in
// settings then, with a note.
std::optional<TKestrixSettings> LoadCliSettings(const TSettingsChoice& choice, int& exitCode);

} // namespace kestrix::cli
