#include "cli/scanoptions.h"

#include "cli/console.h"
#include "cli/quoting.h"
#include "core/actions/fileoperation.h"
#include "core/base/datafolders.h"
#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/platform/realpaths.h"
#include "core/results/exportlist.h"
#include "core/settings/columnlayout.h"
#include "core/settings/searchsettings.h"
#include "core/settings/settingsfile.h"

#include <array>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

struct TFlag {
    const char* Name;
    bool TSearchOptions::*Field;
    const char* Help;
};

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
    }
    return {};
}

// "title,artist": the music tags compared; nothing when a name is unknown or none is given.
std::optional<TKSXColumnSet> ParseTags(const QString& text) {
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
    if (text == u"crc32")
        return TCompareMode::cmCRC32;
    if (text == u"bytes")
        return TCompareMode::cmByteByByte;
    if (text == u"name")
        return TCompareMode::cmFileName;
    if (text == u"music")
        return TCompareMode::cmMusicTags;
    return std::nullopt;
}

std::optional<QString> CheckFolder(const QString& path) {
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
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
        if (!known)
            return false;
    }
    mask = LogEventMask(events);
    return true;
}

} // namespace

constexpr std::uint64_t TooBigSize = 1'000'000'000'000'000'000ULL;

// "1.5KB", "10 MB", "300" (bytes): "." is the decimal mark whatever the locale, and the bytes are
// exact (no floating point), rounded to the nearest byte.
TSizeArgument ParseSize(const QString& text) {
    static const QRegularExpression form(u"^\\s*([0-9]+)(?:\\.([0-9]*))?\\s*(B|KB|MB|GB)?\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {TSizeArgument::Kind::NotASize, 0};
    static const QStringList units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s};
    const QString unit = m.captured(3).toUpper();
    const int shift = unit.isEmpty() ? 0 : 10 * static_cast<int>(units.indexOf(unit));
    QString whole = m.captured(1);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.size() > 19)
        return {TSizeArgument::Kind::TooBig, 0};
    const QString fraction = m.captured(2).left(18);
    // 19 digits shifted by up to 30 bits; __int128 is a GCC and Clang extension.
    __extension__ typedef unsigned __int128 Wide;
    Wide bytes = static_cast<Wide>(whole.toULongLong()) << shift;
    if (!fraction.isEmpty()) {
        Wide scale = 1;
        for (qsizetype i = 0; i < fraction.size(); ++i)
            scale *= 10;
        const Wide part = static_cast<Wide>(fraction.toULongLong()) << shift;
        bytes += (part + scale / 2) / scale;
    }
    if (bytes >= TooBigSize)
        return {TSizeArgument::Kind::TooBig, 0};
    return {TSizeArgument::Kind::Bytes, static_cast<std::uint64_t>(bytes)};
}

std::optional<TSettingsChoice> TakeSettingsPath(QStringList& arguments, QString& error) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--")
            break;
        if (arguments[i] == u"--settings") {
            if (i + 1 == arguments.size()) {
                error = u"--settings: missing value (the settings file)."_s;
                return std::nullopt;
            }
            const QString path = arguments[i + 1];
            arguments.remove(i, 2);
            return TSettingsChoice{path, true};
        }
        if (arguments[i].startsWith(u"--settings="_s)) {
            const QString path = arguments[i].mid(11);
            arguments.remove(i);
            return TSettingsChoice{path, true};
        }
    }
    return TSettingsChoice{DefaultSettingsFilePath(), false};
}

std::optional<TKestrixSettings> LoadCliSettings(const TSettingsChoice& choice, int& exitCode) {
    QString error;
    TKestrixSettings settings;
    if (choice.Explicit && ::access(EncodeFileName(choice.Path).constData(), F_OK) != 0) {
        PrintError(u"Settings file \"%1\" does not exist."_s.arg(QuoteName(choice.Path)));
        exitCode = ExitBadInput;
        return std::nullopt;
    }
    TSettingsReadContext context; // a tag engine is assumed here: the mode is decided with the flags
    context.UserDataFolder = DetermineDataFolders().UserDataFolder;
    QStringList notes;
    settings = LoadSettingsFile(choice.Path, context, &error, &notes);
    for (const QString& note : notes)
        PrintError(u"Note: "_s + note);
    if (!error.isEmpty()) {
        if (choice.Explicit) {
            PrintError(error);
            exitCode = ExitBadInput;
            return std::nullopt;
        }
        PrintError(u"Note: "_s + error + u' ' + LocalText("BuiltInSettingsUsed"));
    }
    return settings;
}

QString ScanHelpText() {
    // The defaults shown are those of a missing settings file.
    TKestrixSettings defaults;
    TSettingsReadContext context;
    ReadSettings(TIniFile(), defaults, context);
    const TSearchOptions d = SearchOptionsFromSettings(defaults);
    QString text =
        u"Usage: kestrix-cli scan [options] [--] FOLDER...\n"
        "Searches the folders for duplicate files and prints the groups and the statistics.\n\n"
        "Options not given here come from the settings file; the defaults shown apply when it is missing.\n\n"
        "Options:\n"
        "  --settings FILE                settings file (default: the user's Kestrix.ini)\n"
        "  --mode crc32|bytes|name|music  compare mode (default %1; music needs the tag\n"
        "                                 library and falls back to crc32 without it)\n"
        "  --tags LIST                    music mode: the tags that must be equal, from title, artist,\n"
        "                                 album, track, year, genre, duration, bitrate (default: the\n"
        "                                 settings' choice, title,artist)\n"
        "  --include MASKS                include masks separated by ; , or | (default %2)\n"
        "  --exclude MASKS                exclude masks, matched against the full path\n"
        "  --min-size N[B|KB|MB|GB]       leave out smaller files; N may have decimals after\n"
        "                                 a \".\" whatever the locale (1.5KB = 1536 bytes)\n"
        "  --max-size N[B|KB|MB|GB]       leave out larger files\n"
        "  --exclude-dir DIR              leave out a folder, besides the settings file's\n"
        "                                 (repeatable)\n"
        "  --master DIR                   master folder (repeatable; with --source-target)\n"
        "  --search-range DIR             search-range folder (repeatable; with --source-target)\n"
        "  --list-file FILE               search the files listed in FILE (one path a line)\n"
        "                                 instead; no folders, masks or size limits then\n"
        "  --log-dir DIR                  write the day's scan log into DIR\n"
        "  --log-events LIST              also log file-found,file-skipped,folder-scanned,\n"
        "                                 folder-skipped, or all\n"
        "  --format text|csv|json|html    how the groups are printed (default text); names\n"
        "                                 with control characters or bytes that are no UTF-8\n"
        "                                 are quoted in text and csv as a shell would need them\n"
        "                                 (a note counts those of an --output file); html\n"
        "                                 is the report of the window's HTML export\n"
        "  --output FILE                  write to FILE instead (replaced only when complete):\n"
        "                                 text is the list of full paths that --list-file reads,\n"
        "                                 csv and html the window's exports with a last column\n"
        "                                 selected (1 or 0) and always the folder, json as\n"
        "                                 printed; without --format the extension (.txt .csv\n"
        "                                 .html or .htm, .json) decides\n"
        "  --threads N                    threads for processor work (reading music tags,\n"
        "                                 hashing many files at once; default: one per core)\n"
        "  --io-depth N                   reads kept in flight, 1 to 256 (default: chosen for\n"
        "                                 the disk, many for solid-state and virtual disks,\n"
        "                                 few in disk order for spinning ones; 1 reads in\n"
        "                                 list order)\n"
        "  --cache on|off|refresh         the checksum cache of unchanged files (content and\n"
        "                                 music modes; default: the setting, on); refresh\n"
        "                                 reads every file again and keeps what it read\n"
        "  --                             ends the options: what follows are folders\n"_s.arg(
            ModeName(d.CompareMode), d.FileTypes) +
        SelectRuleHelp() + ActionHelpText();
    for (const TFlag& f : Flags)
        text += u"  --%1 / --no-%1\n      %2 (%3)\n"_s.arg(
            QLatin1StringView(f.Name), QString::fromUtf8(f.Help), d.*f.Field ? u"on"_s : u"off"_s);
    text += u"\nExit status: 0 done, 1 bad input (the message says why), 2 usage error, "
            "3 the output could not be written, 130 interrupted.\n"_s;
    return text;
}

std::optional<TScanCommand> ParseScanCommand(const QStringList& givenArguments, int& exitCode,
                                             bool tagEngineAvailable) {
    auto usage = [&](const QString& message) -> std::optional<TScanCommand> {
        PrintError(message + u"\nSee kestrix-cli scan --help."_s);
        exitCode = ExitUsage;
        return std::nullopt;
    };
    auto bad = [&](const QString& message) -> std::optional<TScanCommand> {
        PrintError(message);
        exitCode = ExitBadInput;
        return std::nullopt;
    };
    QStringList arguments = givenArguments;
    QString settingsError;
    const auto choice = TakeSettingsPath(arguments, settingsError);
    if (!choice)
        return usage(settingsError);
    const auto loaded = LoadCliSettings(*choice, exitCode);
    if (!loaded)
        return std::nullopt;
    const TKestrixSettings& settings = *loaded;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued{u"mode"_s,     u"include"_s,    u"exclude"_s,      u"min-size"_s,
                             u"max-size"_s, u"master"_s,     u"search-range"_s, u"list-file"_s,
                             u"log-dir"_s,  u"log-events"_s, u"exclude-dir"_s,  u"format"_s,
                             u"threads"_s,  u"select"_s,     u"output"_s,       u"tags"_s,
                             u"action"_s,   u"cache"_s,      u"io-depth"_s};
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), u"value"_s));
    for (const TFlag& f : Flags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(f.Name)));
        parser.addOption(QCommandLineOption(u"no-"_s + QString::fromLatin1(f.Name)));
    }
    parser.addOption(QCommandLineOption(u"apply"_s));
    if (!parser.parse(QStringList{u"kestrix-cli"_s} + arguments))
        return usage(parser.errorText());

    TScanCommand cmd;
    cmd.Options = SearchOptionsFromSettings(settings);
    if (settings.LoggingEnabled) {
        cmd.LogDir = settings.LogDirectory;
        cmd.LogEventMask = settings.LogEventMask;
    }
    TSearchOptions& o = cmd.Options;
    for (const TFlag& f : Flags) {
        if (parser.isSet(QString::fromLatin1(f.Name)))
            o.*f.Field = true;
        if (parser.isSet(u"no-"_s + QString::fromLatin1(f.Name)))
            o.*f.Field = false;
    }

    // The flags first, then what depends on them: the mode decides the stored include masks.
    TCompareMode mode = settings.CompareMode;
    const bool modeFromFlag = parser.isSet(u"mode"_s);
    if (modeFromFlag) {
        const auto flagMode = ParseMode(parser.value(u"mode"_s));
        if (!flagMode)
            return usage(
                u"Unknown mode \"%1\"; use crc32, bytes, name or music."_s.arg(parser.value(u"mode"_s)));
        mode = *flagMode;
    }
    if (mode == TCompareMode::cmOutlook)
        return bad(u"The settings file's compare mode is e-mail (CompareMode=4), which kestrix-cli cannot "
                   "run; choose one with --mode crc32, bytes, name or music."_s);
    if (mode == TCompareMode::cmMusicTags && !tagEngineAvailable) {
        if (modeFromFlag)
            return bad(u"Music mode is not available: the tag library libsonvera.so.1 was not found."_s);
        // As the window does without the tag library.
        PrintError(u"Note: music-tag mode (from the settings file) needs the tag library libsonvera.so.1, "
                   "which was not found; comparing by CRC32 instead."_s);
        mode = TCompareMode::cmCRC32;
    }
    o.CompareMode = mode;
    o.FileTypes = StoredIncludeMasks(settings, mode);

    if (parser.isSet(u"tags"_s)) {
        const auto tags = ParseTags(parser.value(u"tags"_s));
        if (!tags)
            return usage(
                u"--tags: \"%1\" is not a list of title, artist, album, track, year, genre, duration, "
                "bitrate."_s.arg(parser.value(u"tags"_s)));
        o.CompareColumns = *tags;
    }
    if (parser.isSet(u"format"_s)) {
        const auto format = ParseOutputFormat(parser.value(u"format"_s));
        if (!format)
            return usage(u"Unknown format \"%1\"; use text, csv or json."_s.arg(parser.value(u"format"_s)));
        cmd.Format = *format;
    }
    cmd.Output = parser.value(u"output"_s);
    if (!cmd.Output.isEmpty() && !parser.isSet(u"format"_s)) {
        const QString lower = cmd.Output.toLower();
        if (lower.endsWith(u".json"_s)) {
            cmd.Format = TOutputFormat::Json;
        } else if (const auto format = ExportFormatOfFile(cmd.Output)) {
            cmd.Format = *format == TExportFormat::Text  ? TOutputFormat::Text
                         : *format == TExportFormat::Csv ? TOutputFormat::Csv
                                                         : TOutputFormat::Html;
        } else {
            return usage(UnsupportedFormatMessage(cmd.Output) + u" (use --format)"_s);
        }
    }
    if (!cmd.Output.isEmpty()) {
        const QFileInfo output(cmd.Output);
        if (!QFileInfo(output.absolutePath()).isDir())
            return bad(u"--output: folder \"%1\" does not exist."_s.arg(output.absolutePath()));
        if (output.isDir())
            return bad(u"--output: \"%1\" is a folder."_s.arg(cmd.Output));
    }
    cmd.ExportColumns.clear();
    for (const TColumnLayoutItem& column :
         ColumnLayoutOrDefault(StoredListColumns(settings, o.CompareMode), o.CompareMode))
        cmd.ExportColumns.push_back(column.Tag);
    for (const QString& text : parser.values(u"select"_s)) {
        QString error;
        const auto rule = ParseSelectRule(text, error);
        if (!rule)
            return usage(error);
        const bool byBitRate =
            rule->What == TSelectRule::Kind::HighestBitRate || rule->What == TSelectRule::Kind::LowestBitRate;
        if (byBitRate && o.CompareMode != TCompareMode::cmMusicTags)
            return usage(u"--select %1 needs --mode music."_s.arg(text));
        cmd.Select.push_back(*rule);
    }
    if (parser.isSet(u"action"_s)) {
        QString error;
        cmd.Action = ParseCliAction(parser.value(u"action"_s), error);
        if (!cmd.Action)
            return usage(error);
        if (cmd.Select.empty())
            return usage(u"--action needs --select: it acts on the selected files."_s);
        cmd.Action->JournalLimits = actions::JournalLimitsOf(settings);
    }
    cmd.Apply = parser.isSet(u"apply"_s);
    if (cmd.Apply && !cmd.Action)
        return usage(u"--apply needs --action."_s);
    if (parser.isSet(u"threads"_s)) {
        bool ok = false;
        const int threads = parser.value(u"threads"_s).toInt(&ok);
        if (!ok || threads < 1 || threads > 64)
            return usage(
                u"--threads: \"%1\" is not a number from 1 to 64."_s.arg(parser.value(u"threads"_s)));
        o.CompareThreads = threads;
    }
    if (parser.isSet(u"cache"_s)) {
        const QString cache = parser.value(u"cache"_s);
        if (cache != u"on"_s && cache != u"off"_s && cache != u"refresh"_s)
            return usage(u"--cache: \"%1\" is none of on, off, refresh."_s.arg(cache));
        o.UseChecksumCache = cache != u"off"_s;
        o.RefreshChecksumCache = cache == u"refresh"_s;
    }
    if (parser.isSet(u"io-depth"_s)) {
        bool ok = false;
        const int depth = parser.value(u"io-depth"_s).toInt(&ok);
        if (!ok || depth < 1 || depth > 256)
            return usage(
                u"--io-depth: \"%1\" is not a number from 1 to 256."_s.arg(parser.value(u"io-depth"_s)));
        o.IoDepth = depth;
    }

    o.ListFile = parser.value(u"list-file"_s);
    if (parser.isSet(u"list-file"_s)) {
        if (o.ListFile.isEmpty())
            return usage(u"--list-file: missing value (the list file)."_s);
        QStringList ignored;
        if (!parser.positionalArguments().isEmpty())
            ignored << u"folders"_s;
        for (const char16_t* name :
             {u"include", u"exclude", u"min-size", u"max-size", u"exclude-dir", u"master", u"search-range"})
            if (parser.isSet(QString::fromUtf16(name)))
                ignored << u"--"_s + QString::fromUtf16(name);
        if (!ignored.isEmpty())
            return usage(u"--list-file searches exactly the files it lists; %1 cannot be used with it."_s.arg(
                ignored.join(u", "_s)));
        struct stat st {};
        const QByteArray name = EncodeFileName(o.ListFile);
        if (::stat(name.constData(), &st) != 0)
            return bad(u"List file \"%1\" does not exist."_s.arg(QuoteName(o.ListFile)));
        if (S_ISDIR(st.st_mode))
            return bad(u"List file \"%1\" is a folder, not a file."_s.arg(QuoteName(o.ListFile)));
        if (!S_ISREG(st.st_mode))
            return bad(u"List file \"%1\" is not a regular file."_s.arg(QuoteName(o.ListFile)));
    }

    if (parser.isSet(u"include"_s))
        o.FileTypes = parser.value(u"include"_s);
    if (parser.isSet(u"exclude"_s))
        o.ExcludeTypes = parser.value(u"exclude"_s);
    for (const auto& [name, limit, bytes] : {std::tuple{u"min-size"_s, &o.MinSize, &cmd.MinBytes},
                                             std::tuple{u"max-size"_s, &o.MaxSize, &cmd.MaxBytes}}) {
        if (!parser.isSet(name))
            continue;
        const TSizeArgument size = ParseSize(parser.value(name));
        if (size.Result == TSizeArgument::Kind::NotASize)
            return bad(u"--%1: \"%2\" is not a size; write a number with an optional unit B, KB, MB or GB "
                       "(decimals after a \".\")."_s.arg(name, parser.value(name)));
        if (size.Result == TSizeArgument::Kind::TooBig)
            return bad(LocalText(name == u"min-size" ? "MinFileSizeTooBig" : "MaxFileSizeTooBig"));
        *limit = TSizeLimitSetting{}; // the exact bytes below stand in for the window's number
        *bytes = size.Bytes;
    }
    if (parser.isSet(u"log-events"_s) && !ApplyLogEvents(parser.value(u"log-events"_s), cmd.LogEventMask))
        return usage(u"--log-events: unknown event in \"%1\"."_s.arg(parser.value(u"log-events"_s)));
    if (parser.isSet(u"log-dir"_s))
        cmd.LogDir = parser.value(u"log-dir"_s);
    if (!o.ListFile.isEmpty())
        return cmd;

    QStringList roots = parser.positionalArguments();
    QStringList excluded;
    if (o.SourceTarget) {
        roots += parser.values(u"master"_s);
        excluded += parser.values(u"search-range"_s);
        if (roots.isEmpty())
            roots = settings.SourceDirectories;
        if (excluded.isEmpty())
            excluded = settings.TargetDirectories;
        if (roots.isEmpty() || excluded.isEmpty())
            return usage(u"--source-target needs at least one --master and one --search-range folder."_s);
    } else if (parser.isSet(u"master"_s) || parser.isSet(u"search-range"_s)) {
        return usage(u"--master and --search-range need --source-target."_s);
    } else {
        // Folders named here replace the settings file's include list only; its exclude list stays.
        if (roots.isEmpty())
            roots = settings.Directories;
        excluded = settings.ExcludeDirectories + parser.values(u"exclude-dir"_s);
    }
    if (roots.isEmpty())
        return usage(u"Name one or more folders to search."_s);
    for (const QString& folder : o.SourceTarget ? roots + excluded : roots)
        if (const auto problem = CheckFolder(folder))
            return bad(*problem);
    platform::ResolveSearchRoots(roots, excluded, o.SourceTarget);
    o.Directories = roots;
    o.ExcludeDirectories = excluded;
    return cmd;
}

} // namespace kestrix::cli
