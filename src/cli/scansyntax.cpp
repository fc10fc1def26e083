/*
 * Builds the help and option table of the scan command, and applies the command's on/off flags to
 * search options. One table of boolean flags serves both jobs. Each entry holds a flag name, a
 * pointer to a TSearchOptions member and a help text. ScanSyntax turns each entry into a help line
 * that shows its default, and ApplyScanFlags writes each given flag through the same member
 * pointer. The defaults are found by reading an empty ini file into fresh settings, so they are
 * the values a missing settings file gives. A new on/off option therefore needs only a new table
 * entry.
 */
#include "cli/scansyntax.h"

#include "cli/clisettings.h"
#include "core/settings/searchsettings.h"
#include "core/settings/settingsfile.h"

#include <array>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// One boolean search option: its flag name without dashes, the member it controls, and its help
// text.
struct TFlag {
    const char* Name;
    // A pointer to member, so `options.*Field` reads or writes that one bool of any
    // TSearchOptions; the help and the parsing use the same entry.
    bool TSearchOptions::*Field;
    const char* Help;
};

// The entries appear in the help in this order, after the options that take a value.
constexpr std::array Flags{
    TFlag{"scan-subdirectories", &TSearchOptions::ScanSubdirectories, "descend into subfolders"},
    TFlag{"avoid-recycle-bin", &TSearchOptions::AvoidRecycleBin, "leave out trash folders"},
    TFlag{"skip-zero", &TSearchOptions::SkipZero, "leave out empty files"},
    TFlag{"skip-sys-folders", &TSearchOptions::SkipSysFolders, "leave out /usr, /etc, /opt and the like"},
    TFlag{"skip-sys-files", &TSearchOptions::SkipSysFiles, "leave out *.dll, *.sys …"},
    TFlag{"skip-temp-files", &TSearchOptions::SkipTempFiles, "leave out /tmp, /var/tmp, $TMPDIR, ~/.cache"},
    TFlag{"skip-hidden-files", &TSearchOptions::SkipHiddenFiles, "leave out files and folders named .*"},
    TFlag{"skip-compressed-files", &TSearchOptions::SkipCompressedFiles, "leave out compressed files"},
    TFlag{"source-target", &TSearchOptions::SourceTarget, "master select mode, see --master"},
    TFlag{"compare-file-names", &TSearchOptions::CompareFileNames, "content modes also need equal names"},
    TFlag{"compare-file-ext", &TSearchOptions::CompareFileExt, "name mode includes the extension"},
    TFlag{"compare-file-size", &TSearchOptions::CompareFileSize, "name mode also needs equal sizes"},
};

// Gives the word the help prints for the default compare mode. The switch has no default branch,
// so adding an enumerator without a case here falls through to the empty return.
QString ModeName(TCompareMode mode) {
    switch (mode) {
    case TCompareMode::cmCRC32:
        return u"crc32"_s;
    case TCompareMode::cmByteByByte:
        return u"bytes"_s;
    case TCompareMode::cmFileName:
        return u"name"_s;
    case TCompareMode::cmMusicTags:
        return u"music"_s;
    case TCompareMode::cmOutlook:
        return u"e-mail"_s;
    case TCompareMode::cmPictures:
        return u"pictures"_s;
    }
    // Reached only for a value outside the listed enumerators; the help would then show an empty
    // default.
    return {};
}

// The head of the help text; the option lines and the footer follow it.
QString Usage() {
    return u"Usage: kestrix-cli scan [options] [--] FOLDER...\n"
           "Searches the folders for duplicate files and prints the groups and the statistics.\n\n"
           "Options not given here come from the settings file; the defaults shown apply when it is "
           "missing.\n\n"
           "Options:\n"_s;
}

QString SelectHelp() {
    return u"check files after the scan (repeatable, in order):\n"
           "newest, oldest: keep the newest (oldest) file of each\n"
           "  group, check the others\n"
           "highest-bitrate, lowest-bitrate: the same by bit rate\n"
           "  (--mode music)\n"
           "largest-picture: keep the picture of most pixels (then\n"
           "  the newest) of each group (--mode pictures)\n"
           "originals-in:DIR, originals-in-tree:DIR: files in DIR\n"
           "  (and below) are the originals, their copies checked\n"
           "duplicates-in:DIR, duplicates-in-tree:DIR,\n"
           "duplicates-on-mount:DIR: check the files in DIR (and\n"
           "  below, or on DIR's mount point), one copy per group\n"
           "  always stays unchecked\n"
           "invert: flip every check\n"
           "Checked files show as \"* \" in text, 1 in the csv\n"
           "column selected, \"selected\": true in json"_s;
}

QString FormatHelp() {
    return u"how the groups are printed (default text); names\n"
           "with control characters or bytes that are no UTF-8\n"
           "are quoted in text and csv as a shell would need them\n"
           "(a note counts those of an --output file); html\n"
           "is the report of the window's HTML export"_s;
}

QString OutputHelp() {
    return u"write to FILE instead (replaced only when complete):\n"
           "text is the list of full paths that --list-file reads,\n"
           "csv and html the window's exports with a last column\n"
           "selected (1 or 0) and always the folder, json as\n"
           "printed; without --format the extension (.txt .csv\n"
           ".html or .htm, .json) decides"_s;
}

QString ActionHelp() {
    return u"what to do with the selected files (needs --select):\n"
           "trash, delete (permanently), move:DIR, move-tree:DIR\n"
           "(keeping the folder path below DIR), rename-prefix:TEXT,\n"
           "rename-suffix:TEXT, clone (share the kept copy's data where\n"
           "the file system can), hardlink (the name becomes a link to\n"
           "the kept copy); prints the plan and changes nothing"_s;
}

} // namespace

// Runs anew on every call, including the settings read below, so the help always reflects the
// current defaults of an empty settings file.
TCommandSyntax ScanSyntax() {
    // The defaults shown are those of a missing settings file.
    TKestrixSettings defaults;
    TSettingsReadContext context;
    // Reading an empty TIniFile leaves each setting at the value assumed when its key is absent.
    ReadSettings(TIniFile(), defaults, context);
    // Every "default" quoted in the help comes from `d`: the search options that those absent-key
    // settings produce.
    const TSearchOptions d = SearchOptionsFromSettings(defaults);
    // The options list is left empty here and filled below; the footer is set after the flags are
    // added.
    TCommandSyntax syntax{u"scan"_s, Usage(), {}, true, u"ends the options: what follows are folders"_s, {}};
    // The %1..%3 placeholders are filled from `d`, so the help follows any change to the defaults.
    // For example, the similarity line reads "pictures mode: MIN (strict) to MAX (loose), default
    // D", with the picture-similarity bounds and d.PictureSimilarity filled in.
    syntax.Options = {
        SettingsOption(),
        {u"mode"_s, u"crc32|bytes|name|music|pictures"_s,
         u"compare mode (default %1; music needs the tag\n"
         "library and falls back to crc32 without it;\n"
         "pictures finds similar pictures: resized,\n"
         "recompressed, rotated, converted)"_s.arg(ModeName(d.CompareMode))},
        {u"similarity"_s, u"N"_s,
         u"pictures mode: %1 (strict) to %2 (loose), default %3"_s.arg(QString::number(MinPictureSimilarity),
                                                                       QString::number(MaxPictureSimilarity),
                                                                       QString::number(d.PictureSimilarity))},
        {u"tags"_s, u"LIST"_s,
         u"music mode: the tags that must be equal, from title, artist,\n"
         "album, track, year, genre, duration, bitrate (default: the\n"
         "settings' choice, title,artist)"_s},
        {u"include"_s, u"MASKS"_s, u"include masks separated by ; , or | (default %1)"_s.arg(d.FileTypes)},
        {u"exclude"_s, u"MASKS"_s, u"exclude masks, matched against the full path"_s},
        {u"min-size"_s, u"N[B|KB|MB|GB]"_s,
         u"leave out smaller files; N may have decimals after\n"
         "a \".\" whatever the locale (1.5KB = 1536 bytes)"_s},
        {u"max-size"_s, u"N[B|KB|MB|GB]"_s, u"leave out larger files"_s},
        {u"exclude-dir"_s, u"DIR"_s, u"leave out a folder, besides the settings file's\n(repeatable)"_s},
        {u"master"_s, u"DIR"_s, u"master folder (repeatable; with --source-target)"_s},
        {u"search-range"_s, u"DIR"_s, u"search-range folder (repeatable; with --source-target)"_s},
        {u"list-file"_s, u"FILE"_s,
         u"search the files listed in FILE (one path a line)\n"
         "instead; no folders, masks or size limits then"_s},
        {u"log-dir"_s, u"DIR"_s, u"write the day's scan log into DIR"_s},
        {u"log-events"_s, u"LIST"_s,
         u"also log file-found,file-skipped,folder-scanned,\nfolder-skipped, or all"_s},
        {u"format"_s, u"text|csv|json|html"_s, FormatHelp()},
        {u"output"_s, u"FILE"_s, OutputHelp()},
        {u"threads"_s, u"N"_s,
         u"threads for processor work (reading music tags,\nhashing many files at once; default: one per core)"_s},
        {u"io-depth"_s, u"N"_s,
         u"reads kept in flight, 1 to 256 (default: chosen for\nthe disk, many for solid-state and virtual "
         u"disks,\n"
         "few in disk order for spinning ones; 1 reads in\nlist order)"_s},
        {u"cache"_s, u"on|off|refresh"_s,
         u"the checksum cache of unchanged files (content,\n"
         "music and picture modes; default: the setting,\n"
         "on); refresh reads every file again and keeps\n"
         "what it read"_s},
        {u"select"_s, u"RULE"_s, SelectHelp()},
        {u"action"_s, u"ACTION"_s, ActionHelp()},
        {u"apply"_s, {}, u"carry the action out (undo with kestrix-cli undo)"_s},
        {u"force-metadata"_s,
         {},
         u"hardlink: also replace files whose owner, mode or times\n"
         "differ from the kept copy's (they become the kept copy's)"_s},
    };
    // Each table flag becomes an option that takes no value. Its help ends with its default in
    // parentheses, for example "descend into subfolders (on)" when d.ScanSubdirectories is true.
    for (const TFlag& f : Flags)
        syntax.Options.push_back(
            {QString::fromLatin1(f.Name),
             {},
             u"%1 (%2)"_s.arg(QString::fromUtf8(f.Help), d.*f.Field ? u"on"_s : u"off"_s),
             true});
    // Printed after all the options, so it appears only once at the end of the scan help.
    syntax.Footer = u"\nExit status: 0 done, 1 bad input (the message says why), 2 usage error, "
                    "3 the output could not be written, 130 interrupted.\n"_s;
    return syntax;
}

// given.Flag yields no value when neither form of a flag was given, and the member then keeps the
// value the settings gave it. Otherwise the last form given wins: if the settings turn skip-zero
// on and the arguments end in --no-skip-zero, options.SkipZero becomes false.
void ApplyScanFlags(const TGivenOptions& given, TSearchOptions& options) {
    for (const TFlag& f : Flags)
        if (const auto on = given.Flag(QString::fromLatin1(f.Name)))
            options.*f.Field = *on;
}

} // namespace kestrix::cli
