/*
 * Turns the scan subcommand's arguments into a TScanCommand. Options are parsed against the scan
 * syntax and the settings file is loaded. The file's search options are the starting point, and
 * the flags then override them. ReadScanCommand calls the Read steps in a fixed order, because the
 * mode decides the stored include masks, the export columns and which --select rules are allowed.
 * Each step returns nothing on success, or a TOptionError that carries its message and exit
 * status; the first error ends the parse.
 */
#include "cli/scanoptions.h"

#include "cli/console.h"
#include "cli/quoting.h"
#include "cli/scansyntax.h"
#include "core/actions/fileoperation.h"
#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/platform/realpaths.h"
#include "core/results/exportlist.h"
#include "core/settings/columnlayout.h"
#include "core/settings/searchsettings.h"

#include <array>
#include <QFileInfo>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// "title,artist": the music tags compared; nothing when a name is unknown or none is given.
std::optional<TKSXColumnSet> ParseTags(const QString& text) {
    // Example " Title, artist,,year": empty parts are dropped, each name is trimmed and
    // lowercased, and three bits are set. A name given twice only sets its bit again.
    static constexpr std::array<std::pair<const char*, TKSXColumn>, 8> Names{{
        {"title", TKSXColumn::ecTagTitle},
        {"artist", TKSXColumn::ecTagArtist},
        {"album", TKSXColumn::ecTagAlbum},
        {"track", TKSXColumn::ecTagTrack},
        {"year", TKSXColumn::ecTagYear},
        {"genre", TKSXColumn::ecTagGenre},
        {"duration", TKSXColumn::ecTagDuration},
        {"bitrate", TKSXColumn::ecTagBitRate},
    }};
    TKSXColumnSet set = 0;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        const auto it = std::find_if(Names.begin(), Names.end(),
                                     [&name](const auto& n) { return name == QLatin1StringView(n.first); });
        if (it == Names.end())
            return std::nullopt;
        set |= ColumnBit(it->second);
    }
    if (set == 0)
        return std::nullopt;
    return set;
}

std::optional<TCompareMode> ParseMode(const QString& text) {
    // Names must match exactly, so "CRC32" is an unknown mode.
    if (text == u"crc32")
        return TCompareMode::cmCRC32;
    if (text == u"bytes")
        return TCompareMode::cmByteByByte;
    if (text == u"name")
        return TCompareMode::cmFileName;
    if (text == u"music")
        return TCompareMode::cmMusicTags;
    if (text == u"pictures")
        return TCompareMode::cmPictures;
    return std::nullopt;
}

std::optional<QString> CheckFolder(const QString& path) {
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    // stat follows symbolic links, so a link to a folder passes. The folder must then allow both
    // listing (R_OK) and entering (X_OK).
    if (::stat(name.constData(), &st) != 0)
        return u"Folder \"%1\" does not exist."_s.arg(QuoteName(path));
    if (!S_ISDIR(st.st_mode))
        return u"\"%1\" is not a folder."_s.arg(QuoteName(path));
    if (::access(name.constData(), R_OK | X_OK) != 0)
        return u"Folder \"%1\" cannot be read (permission denied)."_s.arg(QuoteName(path));
    return std::nullopt;
}

bool ApplyLogEvents(const QString& list, std::uint16_t& mask) {
    TLogEventSettings events;
    // Each named event is turned on in a default-constructed TLogEventSettings, so the flag
    // replaces the settings' events instead of adding to them. "all" turns on all four;
    // "file-found, folder-skipped" sets two.
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        const bool all = n == u"all";
        bool known = all;
        auto set = [&](const char* key, bool& field) {
            if (all || n == QLatin1StringView(key)) {
                field = true;
                known = true;
            }
        };
        set("file-found", events.FileFound);
        set("file-skipped", events.FileSkipped);
        set("folder-scanned", events.FolderScanned);
        set("folder-skipped", events.FolderSkipped);
        // One unknown name fails the whole list and leaves mask as it was. An empty list still
        // replaces mask.
        if (!known)
            return false;
    }
    mask = LogEventMask(events);
    return true;
}

using TStep = std::optional<TOptionError>;

// Usage and Bad only pair a message with its exit status: ExitUsage for misused flags,
// ExitBadInput for the other refusals in this file.
TOptionError Usage(const QString& message) {
    return {message, ExitUsage};
}

TOptionError Bad(const QString& message) {
    return {message, ExitBadInput};
}

// The flags first, then what depends on them: the mode decides the stored include masks.
TStep ReadMode(const TGivenOptions& given, const TKestrixSettings& settings, bool tagEngineAvailable,
               TSearchOptions& o) {
    // ParseMode never yields cmOutlook, so the e-mail check below can only be reached by the
    // settings file's mode.
    TCompareMode mode = settings.CompareMode;
    const bool modeFromFlag = given.IsSet(u"mode");
    if (modeFromFlag) {
        const auto flagMode = ParseMode(given.Value(u"mode"));
        if (!flagMode)
            return Usage(u"Unknown mode \"%1\"; use crc32, bytes, name, music or pictures."_s.arg(
                given.Value(u"mode")));
        mode = *flagMode;
    }
    if (mode == TCompareMode::cmOutlook)
        return Bad(u"The settings file's compare mode is e-mail (CompareMode=4), which kestrix-cli cannot "
                   "run; choose one with --mode crc32, bytes, name, music or pictures."_s);
    // A missing tag library is an error for an explicit --mode music. A music mode stored in the
    // settings falls back to CRC32 with a note instead of stopping the command.
    if (mode == TCompareMode::cmMusicTags && !tagEngineAvailable) {
        if (modeFromFlag)
            return Bad(u"Music mode is not available: the tag library libsonvera.so.1 was not found."_s);
        // As the window does without the tag library.
        PrintError(u"Note: music-tag mode (from the settings file) needs the tag library libsonvera.so.1, "
                   "which was not found; comparing by CRC32 instead."_s);
        mode = TCompareMode::cmCRC32;
    }
    o.CompareMode = mode;
    // The include masks are the ones stored for the final mode; ReadFilters later replaces them
    // when --include is given.
    o.FileTypes = StoredIncludeMasks(settings, mode);
    if (given.IsSet(u"tags")) {
        const auto tags = ParseTags(given.Value(u"tags"));
        if (!tags)
            return Usage(
                u"--tags: \"%1\" is not a list of title, artist, album, track, year, genre, duration, "
                "bitrate."_s.arg(given.Value(u"tags")));
        o.CompareColumns = *tags;
    }
    if (given.IsSet(u"similarity")) {
        bool ok = false;
        const int similarity = given.Value(u"similarity").toInt(&ok);
        // The number is checked before the mode, so a bad value is reported even without --mode
        // pictures.
        if (!ok || similarity < MinPictureSimilarity || similarity > MaxPictureSimilarity)
            return Usage(u"--similarity: \"%1\" is not a number from %2 (strict) to %3 (loose)."_s.arg(
                given.Value(u"similarity"), QString::number(MinPictureSimilarity),
                QString::number(MaxPictureSimilarity)));
        if (mode != TCompareMode::cmPictures)
            return Usage(u"--similarity needs --mode pictures."_s);
        o.PictureSimilarity = similarity;
    }
    return std::nullopt;
}

// --format, else the extension of --output.
TStep ReadOutput(const TGivenOptions& given, TScanCommand& cmd) {
    if (given.IsSet(u"format")) {
        const auto format = ParseOutputFormat(given.Value(u"format"));
        if (!format)
            return Usage(u"Unknown format \"%1\"; use text, csv or json."_s.arg(given.Value(u"format")));
        cmd.Format = *format;
    }
    // Without --output the results go to standard output, in the format set by --format or in
    // cmd.Format's default.
    cmd.Output = given.Value(u"output");
    if (cmd.Output.isEmpty())
        return std::nullopt;
    // Without --format the extension decides. ".json" in any case, such as report.JSON, gives
    // JSON. Otherwise ExportFormatOfFile maps the name to Text, Csv or else Html, and a name it
    // does not know is a usage error that asks for --format.
    if (!given.IsSet(u"format")) {
        if (cmd.Output.toLower().endsWith(u".json"_s)) {
            cmd.Format = TOutputFormat::Json;
        } else if (const auto format = ExportFormatOfFile(cmd.Output)) {
            cmd.Format = *format == TExportFormat::Text  ? TOutputFormat::Text
                         : *format == TExportFormat::Csv ? TOutputFormat::Csv
                                                         : TOutputFormat::Html;
        } else {
            return Usage(UnsupportedFormatMessage(cmd.Output) + u" (use --format)"_s);
        }
    }
    // A relative name is taken from the current folder. Its parent must already be a folder, and
    // the name itself must not be one.
    const QFileInfo output(cmd.Output);
    if (!QFileInfo(output.absolutePath()).isDir())
        return Bad(u"--output: folder \"%1\" does not exist."_s.arg(output.absolutePath()));
    if (output.isDir())
        return Bad(u"--output: \"%1\" is a folder."_s.arg(cmd.Output));
    return std::nullopt;
}

// --select, --action, --apply.
TStep ReadSelection(const TGivenOptions& given, const TKestrixSettings& settings, TScanCommand& cmd) {
    // Runs after ReadMode, so each rule is checked against the final mode: a bit-rate rule needs
    // music mode, and largest-picture needs picture mode.
    for (const QString& text : given.Values(u"select")) {
        QString error;
        const auto rule = ParseSelectRule(text, error);
        if (!rule)
            return Usage(error);
        const bool byBitRate =
            rule->What == TSelectionRule::HighestBitRate || rule->What == TSelectionRule::LowestBitRate;
        if (byBitRate && cmd.Options.CompareMode != TCompareMode::cmMusicTags)
            return Usage(u"--select %1 needs --mode music."_s.arg(text));
        if (rule->What == TSelectionRule::LargestPicture &&
            cmd.Options.CompareMode != TCompareMode::cmPictures)
            return Usage(u"--select %1 needs --mode pictures."_s.arg(text));
        cmd.Select.push_back(*rule);
    }
    if (given.IsSet(u"action")) {
        QString error;
        cmd.Action = ParseCliAction(given.Value(u"action"), error);
        if (!cmd.Action)
            return Usage(error);
        // An action works only on selected files, so it needs at least one --select. Its journal
        // limits come from the settings file.
        if (cmd.Select.empty())
            return Usage(u"--action needs --select: it acts on the selected files."_s);
        cmd.Action->JournalLimits = actions::JournalLimitsOf(settings);
        cmd.Action->ForceMetadata = given.IsSet(u"force-metadata");
    }
    // Checked after --action is parsed, so --force-metadata is refused both without an action and
    // with any action other than hardlink.
    if (given.IsSet(u"force-metadata") && (!cmd.Action || cmd.Action->Kind != actions::TActionKind::HardLink))
        return Usage(u"--force-metadata needs --action hardlink."_s);
    // --apply is refused without an action; with one, cmd.Apply is passed on to RunCliAction.
    cmd.Apply = given.IsSet(u"apply");
    if (cmd.Apply && !cmd.Action)
        return Usage(u"--apply needs --action."_s);
    return std::nullopt;
}

TStep ReadThreads(const TGivenOptions& given, TSearchOptions& o) {
    if (!given.IsSet(u"threads"))
        return std::nullopt;
    bool ok = false;
    const int threads = given.Value(u"threads").toInt(&ok);
    // toInt fails on text such as "8x" or an empty value. Those, and numbers outside 1 to 64, all
    // get the same message.
    if (!ok || threads < 1 || threads > 64)
        return Usage(u"--threads: \"%1\" is not a number from 1 to 64."_s.arg(given.Value(u"threads")));
    o.CompareThreads = threads;
    return std::nullopt;
}

TStep ReadIoDepth(const TGivenOptions& given, TSearchOptions& o) {
    if (!given.IsSet(u"io-depth"))
        return std::nullopt;
    bool ok = false;
    const int depth = given.Value(u"io-depth").toInt(&ok);
    // Same rule as --threads with the range 1 to 256, so "0" and "257" are refused.
    if (!ok || depth < 1 || depth > 256)
        return Usage(u"--io-depth: \"%1\" is not a number from 1 to 256."_s.arg(given.Value(u"io-depth")));
    o.IoDepth = depth;
    return std::nullopt;
}

TStep ReadCache(const TGivenOptions& given, TSearchOptions& o) {
    if (!given.IsSet(u"cache"))
        return std::nullopt;
    const QString cache = given.Value(u"cache");
    if (cache != u"on"_s && cache != u"off"_s && cache != u"refresh"_s)
        return Usage(u"--cache: \"%1\" is none of on, off, refresh."_s.arg(cache));
    // "on" uses the checksum cache, "refresh" uses it and refreshes it, and "off" does neither.
    o.UseChecksumCache = cache != u"off"_s;
    o.RefreshChecksumCache = cache == u"refresh"_s;
    return std::nullopt;
}

TStep ReadListFile(const TGivenOptions& given, TSearchOptions& o) {
    o.ListFile = given.Value(u"list-file");
    if (!given.IsSet(u"list-file"))
        return std::nullopt;
    if (o.ListFile.isEmpty())
        return Usage(u"--list-file: missing value (FILE)."_s);
    // A list file fixes the exact files to compare. So positional folders and every flag that
    // picks files or folders are collected, and all of them are named in one error.
    QStringList ignored;
    if (!given.Positional.isEmpty())
        ignored << u"folders"_s;
    for (const char16_t* name :
         {u"include", u"exclude", u"min-size", u"max-size", u"exclude-dir", u"master", u"search-range"})
        if (given.IsSet(QStringView(name)))
            ignored << u"--"_s + QString::fromUtf16(name);
    if (!ignored.isEmpty())
        return Usage(u"--list-file searches exactly the files it lists; %1 cannot be used with it."_s.arg(
            ignored.join(u", "_s)));
    // stat follows links, so a link to a regular file is accepted. Folders get their own message
    // before other non-regular kinds such as FIFOs or devices.
    struct stat st {};
    const QByteArray name = EncodeFileName(o.ListFile);
    if (::stat(name.constData(), &st) != 0)
        return Bad(u"List file \"%1\" does not exist."_s.arg(QuoteName(o.ListFile)));
    if (S_ISDIR(st.st_mode))
        return Bad(u"List file \"%1\" is a folder, not a file."_s.arg(QuoteName(o.ListFile)));
    if (!S_ISREG(st.st_mode))
        return Bad(u"List file \"%1\" is not a regular file."_s.arg(QuoteName(o.ListFile)));
    return std::nullopt;
}

// Masks, size limits and the log.
TStep ReadFilters(const TGivenOptions& given, TScanCommand& cmd) {
    TSearchOptions& o = cmd.Options;
    if (given.IsSet(u"include"))
        o.FileTypes = given.Value(u"include");
    if (given.IsSet(u"exclude"))
        o.ExcludeTypes = given.Value(u"exclude");
    // Each tuple pairs a flag name with the option's size setting and the command's exact byte
    // count. On success the setting is cleared and the bytes are stored; PassesChecks in the scan
    // later lays these bytes over the limits read from the options.
    for (const auto& [name, limit, bytes] : {std::tuple{u"min-size"_s, &o.MinSize, &cmd.MinBytes},
                                             std::tuple{u"max-size"_s, &o.MaxSize, &cmd.MaxBytes}}) {
        if (!given.IsSet(name))
            continue;
        const TSizeArgument size = ParseSize(given.Value(name));
        // A value that is not a size is refused with the accepted units. One that parses but is
        // too big gets the localised message for that limit.
        if (size.Result == TSizeArgument::Kind::NotASize)
            return Bad(u"--%1: \"%2\" is not a size; write a number with an optional unit B, KB, MB or GB "
                       "(decimals after a \".\")."_s.arg(name, given.Value(name)));
        if (size.Result == TSizeArgument::Kind::TooBig)
            return Bad(LocalText(name == u"min-size" ? "MinFileSizeTooBig" : "MaxFileSizeTooBig"));
        *limit = TSizeLimitSetting{}; // the exact bytes below stand in for the window's number
        *bytes = size.Bytes;
    }
    if (given.IsSet(u"log-events") && !ApplyLogEvents(given.Value(u"log-events"), cmd.LogEventMask))
        return Usage(u"--log-events: unknown event in \"%1\"."_s.arg(given.Value(u"log-events")));
    // --log-dir alone turns the log on, since the scan opens it whenever LogDir is non-empty.
    // Without --log-events, the mask is the settings' mask only if the settings enabled logging.
    if (given.IsSet(u"log-dir"))
        cmd.LogDir = given.Value(u"log-dir");
    return std::nullopt;
}

// The folders to search and to leave out, checked and resolved.
TStep ReadRoots(const TGivenOptions& given, const TKestrixSettings& settings, TSearchOptions& o) {
    QStringList roots = given.Positional;
    QStringList excluded;
    // In source-target mode the roots are the positional folders plus every --master, and the
    // other list holds the --search-range folders. Each list that is still empty falls back to its
    // own settings list, and both must end up non-empty.
    if (o.SourceTarget) {
        roots += given.Values(u"master");
        excluded += given.Values(u"search-range");
        if (roots.isEmpty())
            roots = settings.SourceDirectories;
        if (excluded.isEmpty())
            excluded = settings.TargetDirectories;
        if (roots.isEmpty() || excluded.isEmpty())
            return Usage(u"--source-target needs at least one --master and one --search-range folder."_s);
    } else if (given.IsSet(u"master") || given.IsSet(u"search-range")) {
        return Usage(u"--master and --search-range need --source-target."_s);
    } else {
        // Folders named here replace the settings file's include list only; its exclude list stays.
        if (roots.isEmpty())
            roots = settings.Directories;
        // --exclude-dir folders are appended to the settings' exclusions. Only the roots are
        // checked below, so an exclusion need not exist.
        excluded = settings.ExcludeDirectories + given.Values(u"exclude-dir");
    }
    if (roots.isEmpty())
        return Usage(u"Name one or more folders to search."_s);
    // In source-target mode the search-range folders are searched too, so they are checked like
    // roots. The first folder that fails stops the parse.
    for (const QString& folder : o.SourceTarget ? roots + excluded : roots)
        if (const auto problem = CheckFolder(folder))
            return Bad(*problem);
    platform::ResolveSearchRoots(roots, excluded, o.SourceTarget);
    o.Directories = roots;
    o.ExcludeDirectories = excluded;
    return std::nullopt;
}

TStep ReadScanCommand(const TGivenOptions& given, const TKestrixSettings& settings, bool tagEngineAvailable,
                      TScanCommand& cmd) {
    // The log directory and event mask come from the settings only when logging is on there.
    // ApplyScanFlags then lays the plain flags over the settings' options before the steps below.
    cmd.Options = SearchOptionsFromSettings(settings);
    if (settings.LoggingEnabled) {
        cmd.LogDir = settings.LogDirectory;
        cmd.LogEventMask = settings.LogEventMask;
    }
    TSearchOptions& o = cmd.Options;
    ApplyScanFlags(given, o);
    if (auto error = ReadMode(given, settings, tagEngineAvailable, o))
        return error;
    if (auto error = ReadOutput(given, cmd))
        return error;
    // Export columns follow the final compare mode: the list layout stored for that mode, or its
    // default.
    for (const TColumnLayoutItem& column :
         ColumnLayoutOrDefault(StoredListColumns(settings, o.CompareMode), o.CompareMode))
        cmd.ExportColumns.push_back(column.Tag);
    if (auto error = ReadSelection(given, settings, cmd))
        return error;
    if (auto error = ReadThreads(given, o))
        return error;
    if (auto error = ReadIoDepth(given, o))
        return error;
    if (auto error = ReadCache(given, o))
        return error;
    if (auto error = ReadListFile(given, o))
        return error;
    if (auto error = ReadFilters(given, cmd))
        return error;
    // Root folders are read only without a list file, since ReadListFile has already refused
    // folders alongside one.
    return o.ListFile.isEmpty() ? ReadRoots(given, settings, o) : std::nullopt;
}

} // namespace

QString ScanHelpText() {
    return HelpText(ScanSyntax());
}

std::optional<TScanCommand> ParseScanCommand(const QStringList& arguments, int& exitCode,
                                             bool tagEngineAvailable) {
    // When option parsing or settings loading yields nothing, this returns at once and exitCode
    // stays as those calls left it. An error from a Read step is printed under the scan subcommand
    // and its code copied.
    const auto given = ParseOptions(ScanSyntax(), arguments, exitCode);
    if (!given)
        return std::nullopt;
    const auto settings = LoadCliSettings(SettingsChoiceOf(*given), exitCode);
    if (!settings)
        return std::nullopt;
    TScanCommand cmd;
    if (const auto error = ReadScanCommand(*given, *settings, tagEngineAvailable, cmd)) {
        PrintOptionError(u"scan"_s, *error);
        exitCode = error->ExitCode;
        return std::nullopt;
    }
    return cmd;
}

} // namespace kestrix::cli
