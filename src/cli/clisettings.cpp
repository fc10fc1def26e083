/*
 * Handles the settings for the commands: the --settings option, which file it selects, and loading
 * that file. A load error is fatal for a file named on purpose but only a note for the default
 * file.
 */
#include "cli/clisettings.h"

#include "cli/console.h"
#include "cli/quoting.h"
#include "core/base/datafolders.h"
#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/settings/settingsfile.h"

#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

TOption SettingsOption() {
    return {u"settings"_s, u"FILE"_s, u"settings file (default: the user's Kestrix.ini)"_s};
}

TSettingsChoice SettingsChoiceOf(const TGivenOptions& given) {
    if (given.IsSet(u"settings"))
        return {given.Value(u"settings"), true};
    return {DefaultSettingsFilePath(), false};
}

std::optional<TKestrixSettings> LoadCliSettings(const TSettingsChoice& choice, int& exitCode) {
    QString error;
    TKestrixSettings settings;
    // A named file that does not exist is refused before reading, so it cannot fall back to the
    // built-in settings.
    if (choice.Explicit && ::access(EncodeFileName(choice.Path).constData(), F_OK) != 0) {
        PrintError(u"Settings file \"%1\" does not exist."_s.arg(QuoteName(choice.Path)));
        exitCode = ExitBadInput;
        return std::nullopt;
    }
    TSettingsReadContext context; // a tag engine is assumed here: the mode is decided with the flags
    context.UserDataFolder = DetermineDataFolders().UserDataFolder;
    QStringList notes;
    settings = LoadSettingsFile(choice.Path, context, &error, &notes);
    // Notes go to stderr whether or not the load succeeded.
    for (const QString& note : notes)
        PrintError(u"Note: "_s + note);
    if (!error.isEmpty()) {
        if (choice.Explicit) {
            PrintError(error);
            exitCode = ExitBadInput;
            return std::nullopt;
        }
        // When the default file fails, whatever LoadSettingsFile returned is used.
        PrintError(u"Note: "_s + error + u' ' + LocalText("BuiltInSettingsUsed"));
    }
    return settings;
}

} // namespace kestrix::cli
